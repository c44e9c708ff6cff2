#pragma once
// The one rule for a change to a record file that fails part way: what the
// change had done is undone, as far as the disk allows, and the failure that
// ended the change is raised. When the undoing fails too, RollbackError is
// raised instead, with the same code and message and the undoing's code
// besides, so that a caller can tell that part of the change may remain.
// Every storage transaction (an entry overwriting or adding a record, a swap
// of the whole file) runs its steps through ChangeOrUndo.

#include "StoreError.h"

class RollbackError : public StoreError {
public:
    RollbackError(int code, int undoCode) : StoreError(code), undoCode_(undoCode) {}
    int UndoCode() const { return undoCode_; }

private:
    int undoCode_;
};

// Runs change(); when it raises a StoreError, runs undo() and raises as the rule says.
template <typename Change, typename Undo>
void ChangeOrUndo(Change&& change, Undo&& undo) {
    try {
        change();
    } catch (const StoreError& failure) {
        try {
            undo();
        } catch (const StoreError& undoFailure) {
            throw RollbackError(failure.Code(), undoFailure.Code());
        }
        throw;
    }
}
