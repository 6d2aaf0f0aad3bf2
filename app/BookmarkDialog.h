#pragma once
// The small dialog in which a bookmark is added or edited.
#include <QDialog>

#include "AirHBookmark.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Name, URL, folder and number of one bookmark. The name and URL are kept, as they are typed, to
// what the handset can take, and the reason for a refusal stands under the field; the folder is
// one of the handset's and the number 0 to 99, so that no bookmark the handset cannot keep comes
// out of it. OK needs a URL and texts the handset takes. Opened window-modal; the answer comes
// through finished().
class BookmarkDialog : public QDialog {
    Q_OBJECT
public:
    BookmarkDialog(const AirHBookmark& bookmark, QWidget* parent);

    // The bookmark as the fields now stand.
    AirHBookmark bookmark() const;

    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* locationField() const { return locationField_; }
    QLabel* nameRefusal() const { return nameRefusal_; }
    QLabel* locationRefusal() const { return locationRefusal_; }
    QComboBox* folderField() const { return folderField_; }
    QSpinBox* numberField() const { return numberField_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    void updateOK();

    QLineEdit* nameField_;
    QLineEdit* locationField_;
    QLabel* nameRefusal_;
    QLabel* locationRefusal_;
    QComboBox* folderField_;
    QSpinBox* numberField_;
    QDialogButtonBox* buttons_;
};
