#pragma once
#include <QUndoCommand>
#include <functional>

namespace ov {

// One undoable edit of the interpretation document given as its two directions. The viewer's
// undo stack holds these for edits that are not pick splices (horizons added, deleted or
// relabelled, a relevel shift); the markers and sections windows push their own edits the same
// way. `redo` runs when the command is pushed.
class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(const QString& text, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(text), redo_(std::move(redo)), undo_(std::move(undo)) {}

    void redo() override { redo_(); }
    void undo() override { undo_(); }

private:
    std::function<void()> redo_;
    std::function<void()> undo_;
};

}  // namespace ov
