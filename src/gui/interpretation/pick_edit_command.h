#pragma once
#include <QUndoCommand>
#include <cstddef>
#include <functional>

#include "interpretation/pick_edits.h"

namespace ov {

class InterpretationDocument;

// One pick edit of one horizon (a pick added, deleted, inserted or moved, a break, tracked
// picks merged) as the splice core planned. The steps of one drag in move mode carry the same
// drag number and fold into one command, so one undo takes the whole drag back.
class PickEditCommand : public QUndoCommand {
public:
    // `shown` redraws the horizon's line after the document changed.
    PickEditCommand(const QString& text, InterpretationDocument& document, std::size_t horizon,
                    PickSplice splice, std::function<void(std::size_t)> shown, int drag = 0);

    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    std::size_t horizon() const { return horizon_; }

private:
    InterpretationDocument& document_;
    std::size_t horizon_;
    PickSplice splice_;
    std::function<void(std::size_t)> shown_;
    int drag_;
};

}  // namespace ov
