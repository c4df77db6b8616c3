// The selection view's history: its own steps, or the host's undo stack.
#include <QUndoStack>
#include <utility>

#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {

// A step of the selection's history on the host's undo stack.
class SelectionView::Step : public QUndoCommand {
 public:
  Step(SelectionView* view, std::shared_ptr<const Snapshot> before,
       std::shared_ptr<const Snapshot> after, const QString& text)
      : QUndoCommand(text), view_(view), before_(std::move(before)), after_(std::move(after)) {}
  // A step of a view that is gone does nothing.
  void undo() override {
    if (view_) view_->Restore(*before_);
  }
  void redo() override {
    if (pushed_ && view_) view_->Restore(*after_);
    pushed_ = true;  // pushing calls redo: the change is already made
  }

 private:
  QPointer<SelectionView> view_;
  std::shared_ptr<const Snapshot> before_, after_;
  bool pushed_ = false;
};

void SelectionView::Changed(const QString& name) {
  Parts& p = *parts_;
  if (p.transforming) EndTransform();  // changed under it: the transform ends where it stands
  if (p.quickMask) p.ShowPicture();    // the veil follows the selection
  if (!p.quickStroke) p.quickSession.active = false;  // changed another way: a quick selection ends
  if (!p.restoring) {
    auto after = std::make_shared<const Snapshot>(Snapshot::Of(*p.manager));
    if (!(*after == *p.recorded)) {
      std::shared_ptr<const Snapshot> before = std::exchange(p.recorded, after);
      if (p.stack != nullptr) {  // the stack signals what can be undone
        p.stack->push(new Step(this, std::move(before), std::move(after), name));
      } else {
        const bool couldUndo = canUndo(), couldRedo = canRedo();
        p.undoSteps.push_back({std::move(before), std::move(after), name});
        while (int(p.undoSteps.size()) > p.historyLimit)
          p.undoSteps.pop_front();
        p.redoSteps.clear();
        if (canUndo() != couldUndo) emit canUndoChanged(canUndo());
        if (couldRedo) emit canRedoChanged(false);
      }
    }
  }
  emit selectionChanged();
}

void SelectionView::Restore(const Snapshot& selection) {
  Parts& p = *parts_;
  p.restoring = true;
  selection.RestoreIn(*p.manager);
  p.recorded = std::make_shared<const Snapshot>(selection);  // reports the change
  p.restoring = false;
}

bool SelectionView::canUndo() const {
  return parts_->stack != nullptr ? parts_->stack->canUndo() : !parts_->undoSteps.empty();
}

bool SelectionView::canRedo() const {
  return parts_->stack != nullptr ? parts_->stack->canRedo() : !parts_->redoSteps.empty();
}

void SelectionView::undo() {
  if (parts_->stack != nullptr) return parts_->stack->undo();
  Walk(true);
}

void SelectionView::redo() {
  if (parts_->stack != nullptr) return parts_->stack->redo();
  Walk(false);
}

void SelectionView::Walk(bool back) {
  Parts& p = *parts_;
  std::deque<Parts::Entry>& from = back ? p.undoSteps : p.redoSteps;
  std::deque<Parts::Entry>& to = back ? p.redoSteps : p.undoSteps;
  if (from.empty()) return;
  Parts::Entry step = std::move(from.back());
  from.pop_back();
  Restore(back ? *step.before : *step.after);
  to.push_back(std::move(step));
  if (to.size() == 1) emit back ? canRedoChanged(true) : canUndoChanged(true);
  if (from.empty()) emit back ? canUndoChanged(false) : canRedoChanged(false);
}

int SelectionView::historyLimit() const {
  return parts_->historyLimit;
}

void SelectionView::setHistoryLimit(int steps) {
  Parts& p = *parts_;
  steps = std::max(0, steps);
  if (std::exchange(p.historyLimit, steps) == steps) return;
  const bool could = !p.undoSteps.empty();
  while (int(p.undoSteps.size()) > p.historyLimit)
    p.undoSteps.pop_front();
  if (could && p.undoSteps.empty() && p.stack == nullptr) emit canUndoChanged(false);
  emit historyLimitChanged(steps);
}

void SelectionView::setUndoStack(QUndoStack* stack) {
  Parts& p = *parts_;
  p.stack = stack;
  p.undoSteps.clear();
  p.redoSteps.clear();
  if (stack == nullptr) return;
  // The stack's own signals stand for the view's while it is set.
  connect(stack, &QUndoStack::canUndoChanged, this, [this, stack](bool can) {
    if (parts_->stack == stack) emit canUndoChanged(can);
  });
  connect(stack, &QUndoStack::canRedoChanged, this, [this, stack](bool can) {
    if (parts_->stack == stack) emit canRedoChanged(can);
  });
  connect(stack, &QObject::destroyed, this, [this, stack] {
    if (parts_->stack == stack) parts_->stack = nullptr;
  });
}

}  // namespace glintrail::qt
