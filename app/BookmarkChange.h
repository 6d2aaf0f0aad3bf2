#pragma once
// One undoable change of the bookmarks window's list.
#include <QUndoCommand>
#include <optional>
#include <vector>

#include "AirHBookmark.h"
#include "BookmarkListModel.h"

// Whatever the change (an addition, an edit, deletions, moves, an import), it is the bookmarks it
// sets, adds or removes, each named by its id with its state before and after. It is made on the
// list as it is built, so that each step sees the ones before it (a bookmark moved into a folder
// takes the number after the one moved in just before), and is then pushed onto the undo stack,
// whose first redo finds it done.
class BookmarkChange : public QUndoCommand {
public:
    BookmarkChange(BookmarkListModel& model, const QString& text);

    // Sets the bookmark under id (none removes it) and records what it was.
    void set(BookmarkListModel::Id id, const std::optional<AirHBookmark>& after);
    bool isEmpty() const { return steps_.empty(); }

    void undo() override;
    void redo() override;

private:
    struct Step {
        BookmarkListModel::Id id;
        std::optional<AirHBookmark> before;
        std::optional<AirHBookmark> after;
    };

    BookmarkListModel& model_;
    std::vector<Step> steps_;
    bool done_ = true;
};
