// The fields of the bookmark dialog and what they let through.
#include "BookmarkDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "AirHPhoneException.h"
#include "BookmarkFaults.h"
#include "BookmarkFieldCheck.h"
#include "BookmarkLimits.h"
#include "BookmarkListModel.h"
#include "LibraryText.h"

namespace {

using Field = BookmarkFieldCheck::Field;

// The line under a field that says why the handset cannot take what it holds.
QLabel* refusalLine(QWidget* parent) {
    // The text stays empty until a caller sets a reason, so a field without one shows nothing
    // under it.
    auto* refusal = new QLabel(parent);
    refusal->setWordWrap(true);
    // Starting from the label's own palette changes the text colour and leaves its other colours
    // as they were.
    QPalette palette = refusal->palette();
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0x1C, 0x28));
    refusal->setPalette(palette);
    return refusal;
}

// The field with its refusal line under it, in one row of the form.
QLabel* addRow(QFormLayout* form, const QString& label, QWidget* field) {
    // The refusal line becomes a sibling of the field, so the field must already have its parent
    // when it comes in.
    QLabel* refusal = refusalLine(field->parentWidget());
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(field);
    column->addWidget(refusal);
    form->addRow(label, column);
    return refusal;
}

// A bookmark without a name or URL fills the field with empty text.
QString text(const std::optional<std::string>& value) {
    return QString::fromStdString(value.value_or(std::string()));
}

}  // namespace

// The fields come first and are filled before their signals are connected, since update() uses the
// buttons and all the fields. The update() at the end then works out the first state.
BookmarkDialog::BookmarkDialog(const AirHBookmark& bookmark, Neighbours neighbours,
                               QWidget* parent)
    : QDialog(parent), neighbours_(std::move(neighbours)) {
    setObjectName(QStringLiteral("bookmarkDialog"));
    setMinimumWidth(480);
    auto* form = new QFormLayout;
    addTextFields(form, bookmark);
    addPlaceFields(form, bookmark);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The field's check connected itself to textChanged when it was made. Qt calls slots in the
    // order of their connection, so the check has judged the new text by the time update() reads
    // its result.
    connect(nameField_, &QLineEdit::textChanged, this, &BookmarkDialog::update);
    connect(locationField_, &QLineEdit::textChanged, this, &BookmarkDialog::update);
    connect(folderField_, &QComboBox::currentIndexChanged, this, &BookmarkDialog::folderChosen);
    connect(numberField_, &QSpinBox::valueChanged, this, &BookmarkDialog::update);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    update();
}

void BookmarkDialog::addTextFields(QFormLayout* form, const AirHBookmark& bookmark) {
    nameField_ = new QLineEdit(text(bookmark.bookmarkName()), this);
    nameField_->setObjectName(QStringLiteral("nameField"));
    // The check judges the text already in the field as it is constructed.
    nameCheck_ = new BookmarkFieldCheck(Field::Name, nameField_);
    nameRefusal_ = addRow(form, tr("Name:"), nameField_);
    locationField_ = new QLineEdit(text(bookmark.location()), this);
    locationField_->setObjectName(QStringLiteral("locationField"));
    locationField_->setPlaceholderText(QStringLiteral("https://"));
    locationCheck_ = new BookmarkFieldCheck(Field::Location, locationField_);
    locationRefusal_ = addRow(form, tr("URL:"), locationField_);
    for (auto [check, refusal] : {std::pair(nameCheck_, nameRefusal_),
                                  std::pair(locationCheck_, locationRefusal_)}) {
        // The first verdict was reached before anyone listened to changed(), so it is copied by
        // hand; later ones come through the signal.
        refusal->setText(check->shownRefusal());
        connect(check, &BookmarkFieldCheck::changed, refusal, &QLabel::setText);
    }
}

void BookmarkDialog::addPlaceFields(QFormLayout* form, const AirHBookmark& bookmark) {
    folderField_ = new QComboBox(this);
    folderField_->setObjectName(QStringLiteral("folderField"));
    // Each entry carries the folder's number as its data, and the code reads that and not the
    // translated label.
    for (std::int32_t folder = 0; folder < airh::kBookmarkFolderCount; ++folder)
        folderField_->addItem(BookmarkListModel::tr("Folder %1").arg(folder), folder);
    // A bookmark the handset holds outside its folders keeps its folder unless another is chosen.
    if (!airh::isHandsetFolder(bookmark.folder()))
        folderField_->addItem(BookmarkListModel::tr("Folder %1").arg(bookmark.folder()),
                              bookmark.folder());
    // The folder is in the list by now, whichever it is: 3 is found at index 3, and 25 at the
    // extra entry after the handset's folders.
    folderField_->setCurrentIndex(folderField_->findData(bookmark.folder()));
    form->addRow(tr("Folder:"), folderField_);
    numberField_ = new QSpinBox(this);
    numberField_->setObjectName(QStringLiteral("numberField"));
    numberField_->setRange(0, airh::kMaxBookmarkNumber);
    // A number out of range is brought to the nearest end (120 becomes 99), and bookmark() then
    // gives that one even if the user touches nothing.
    numberField_->setValue(std::clamp(bookmark.number(), 0, airh::kMaxBookmarkNumber));
    numberRefusal_ = addRow(form, tr("Number:"), numberField_);
}

// Built from the fields at each call, whether or not they are acceptable; update() uses it to
// judge name and URL together.
AirHBookmark BookmarkDialog::bookmark() const {
    AirHBookmark bookmark;
    bookmark.setBookmarkName(nameField_->text().toStdString());
    bookmark.setLocation(locationField_->text().toStdString());
    bookmark.setFolder(folderField_->currentData().toInt());
    bookmark.setNumber(numberField_->value());
    return bookmark;
}

void BookmarkDialog::folderChosen() {
    // With number 5 taken in the chosen folder and 8 next at its end, the field goes from 5 to 8.
    // A next number of 100 is cut to 99, which update() refuses if it is taken.
    const std::int32_t folder = folderField_->currentData().toInt();
    // Where the number is taken, the bookmark goes to the folder's end, as a move puts it.
    if (neighbours_.holder && neighbours_.nextNumber &&
        neighbours_.holder(folder, numberField_->value()))
        numberField_->setValue(
            std::clamp(neighbours_.nextNumber(folder), 0, airh::kMaxBookmarkNumber));
    // A changed number has already run update() through valueChanged, but a number that stays
    // needs this call, as its holder depends on the folder.
    update();
}

void BookmarkDialog::update() {
    // Without a holder function any number counts as free.
    const std::optional<QString> holder =
        neighbours_.holder
            ? neighbours_.holder(folderField_->currentData().toInt(), numberField_->value())
            : std::nullopt;
    numberRefusal_->setText(
        holder ? tr("\u201c%1\u201d in this folder has this number.").arg(*holder) : QString());
    // Each text may be fine on its own and the two too long for one bookmark together.
    const bool tooLong = airh::bookmarkFault(bookmark()) == airh::BookmarkFault::TooLong;
    // The shared reason stands on the name's line, and only while the name has no refusal of its
    // own. Once the two fit again, the other branch puts back what the name's check shows.
    if (tooLong && nameCheck_->isAcceptable())
        nameRefusal_->setText(localizedLibraryText(airh::msg::kBookmarkTooLong));
    else if (nameRefusal_->text() != nameCheck_->shownRefusal())
        nameRefusal_->setText(nameCheck_->shownRefusal());
    // The checks see one field each, so a taken number and the joint length are asked for
    // separately. An empty URL also keeps OK disabled, though no reason is shown for it.
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(nameCheck_->isAcceptable() && locationCheck_->isAcceptable() && !holder &&
                     !tooLong);
    // Taller when a reason under a field takes more lines, so that none of it is cut off.
    if (QLayout* rows = layout()) {
        rows->activate();  // the rows' heights as the reasons now stand
        // The dialog grows but does not shrink back when a reason goes away.
        if (const int needed = rows->totalHeightForWidth(width()); needed > height())
            resize(width(), needed);
    }
}
