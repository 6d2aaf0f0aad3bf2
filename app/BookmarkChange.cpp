// A change of the bookmark list, undone and made again step by step.
#include "BookmarkChange.h"

BookmarkChange::BookmarkChange(BookmarkListModel& model, const QString& text)
    : QUndoCommand(text), model_(model) {}

void BookmarkChange::set(BookmarkListModel::Id id, const std::optional<AirHBookmark>& after) {
    steps_.push_back({id, model_.bookmark(id), after});
    model_.setBookmark(id, after);
}

void BookmarkChange::undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
        model_.setBookmark(step->id, step->before);
    done_ = false;
}

void BookmarkChange::redo() {
    // The first redo comes from the push, after the change was made as it was built.
    if (done_) return;
    for (const Step& step : steps_) model_.setBookmark(step.id, step.after);
    done_ = true;
}
