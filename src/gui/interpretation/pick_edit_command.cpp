/*
 * Wraps one pick splice of one horizon as an undo command: redo applies the splice to the document
 * and undo reverts it, each time calling the redraw callback for that horizon. Commands with a
 * non-zero drag number report a shared id, which lets the undo stack offer to merge them.
 */
#include "gui/interpretation/pick_edit_command.h"

#include "interpretation/interpretation_document.h"

namespace ov {

namespace {
constexpr int kDragCommandId = 0x4f56;  // only drags merge
}

PickEditCommand::PickEditCommand(const QString& text, InterpretationDocument& document,
                                 std::size_t horizon, PickSplice splice,
                                 std::function<void(std::size_t)> shown, int drag)
    : QUndoCommand(text),
      document_(document),
      horizon_(horizon),
      splice_(std::move(splice)),
      shown_(std::move(shown)),
      drag_(drag) {}

void PickEditCommand::redo() {
    document_.applyPickSplice(horizon_, splice_);
    // The callback may be empty; the document changes either way.
    if (shown_) shown_(horizon_);
}

void PickEditCommand::undo() {
    document_.revertPickSplice(horizon_, splice_);
    if (shown_) shown_(horizon_);
}

// Non-drag edits answer -1, so the undo stack never tries to merge them.
int PickEditCommand::id() const { return drag_ != 0 ? kDragCommandId : -1; }

bool PickEditCommand::mergeWith(const QUndoCommand* other) {
    // The stack calls this only for commands with the same id, and only drags have that id, so the
    // other is a PickEditCommand.
    const auto* later = static_cast<const PickEditCommand*>(other);
    if (later->drag_ != drag_ || later->horizon_ != horizon_ || &later->document_ != &document_)
        return false;
    // Only steps of the same drag on the same horizon of the same document are joined; whether the
    // two splices can fold into one is left to mergeSplices.
    return mergeSplices(splice_, later->splice_);
}

}  // namespace ov
