#pragma once
// The small dialog in which a bookmark is added or edited.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "AirHBookmark.h"

class BookmarkFieldCheck;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

// Name, URL, folder and number of one bookmark. The name and URL fields take any text; one the
// handset cannot take is marked, with the reason under the field. The folder is one of the
// handset's and the number 0 to 99; a number another bookmark of the folder has is refused the
// same way, and a folder chosen where the number is taken gives the number at that folder's end
// (as a move does). OK stays disabled until the bookmark is one the handset can take beside the
// others. Opened window-modal; the answer comes through finished().
class BookmarkDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog needs to know of the list the bookmark goes into.
    struct Neighbours {
        // The name of the other bookmark that has the number in the folder; none when the number
        // is free there.
        std::function<std::optional<QString>(std::int32_t folder, std::int32_t number)> holder;
        // The number a bookmark added at the end of the folder takes.
        std::function<std::int32_t(std::int32_t folder)> nextNumber;
    };

    BookmarkDialog(const AirHBookmark& bookmark, Neighbours neighbours, QWidget* parent);

    // The bookmark as the fields now stand.
    AirHBookmark bookmark() const;

    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* locationField() const { return locationField_; }
    BookmarkFieldCheck* nameCheck() const { return nameCheck_; }
    BookmarkFieldCheck* locationCheck() const { return locationCheck_; }
    QLabel* nameRefusal() const { return nameRefusal_; }
    QLabel* locationRefusal() const { return locationRefusal_; }
    QLabel* numberRefusal() const { return numberRefusal_; }
    QComboBox* folderField() const { return folderField_; }
    QSpinBox* numberField() const { return numberField_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    void addTextFields(QFormLayout* form, const AirHBookmark& bookmark);
    void addPlaceFields(QFormLayout* form, const AirHBookmark& bookmark);
    void folderChosen();
    void update();

    Neighbours neighbours_;
    QLineEdit* nameField_;
    QLineEdit* locationField_;
    BookmarkFieldCheck* nameCheck_;
    BookmarkFieldCheck* locationCheck_;
    QLabel* nameRefusal_;
    QLabel* locationRefusal_;
    QLabel* numberRefusal_;
    QComboBox* folderField_;
    QSpinBox* numberField_;
    QDialogButtonBox* buttons_;
};
