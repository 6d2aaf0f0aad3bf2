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

#include "BookmarkLimits.h"
#include "BookmarkListModel.h"
#include "BookmarkTextValidator.h"

namespace {

using Field = BookmarkTextValidator::Field;

// The field with its validator and, under it, the line that says why an edit was refused.
QLabel* addCheckedField(QFormLayout* form, const QString& label, QLineEdit* field, Field kind,
                        const QString& text) {
    field->setText(text);
    auto* validator = new BookmarkTextValidator(kind, field);
    auto* refusal = new QLabel(field->parentWidget());
    refusal->setWordWrap(true);
    QPalette palette = refusal->palette();
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0x1C, 0x28));
    refusal->setPalette(palette);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(field);
    column->addWidget(refusal);
    form->addRow(label, column);
    // A refused keystroke leaves the text as it was: the reason is shown all the same. Any
    // change of the text says whether it is taken now.
    QObject::connect(validator, &BookmarkTextValidator::refused, refusal, &QLabel::setText);
    QObject::connect(field, &QLineEdit::textChanged, refusal, [refusal, kind](const QString& now) {
        refusal->setText(BookmarkTextValidator::refusal(kind, now));
    });
    refusal->setText(BookmarkTextValidator::refusal(kind, text));
    return refusal;
}

}  // namespace

BookmarkDialog::BookmarkDialog(const AirHBookmark& bookmark, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("bookmarkDialog"));
    setMinimumWidth(480);
    auto* form = new QFormLayout;
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameRefusal_ =
        addCheckedField(form, tr("Name:"), nameField_, Field::Name,
                        QString::fromStdString(bookmark.bookmarkName().value_or(std::string())));
    locationField_ = new QLineEdit(this);
    locationField_->setObjectName(QStringLiteral("locationField"));
    locationField_->setPlaceholderText(QStringLiteral("https://"));
    locationRefusal_ =
        addCheckedField(form, tr("URL:"), locationField_, Field::Location,
                        QString::fromStdString(bookmark.location().value_or(std::string())));

    folderField_ = new QComboBox(this);
    folderField_->setObjectName(QStringLiteral("folderField"));
    for (std::int32_t folder = 0; folder < airh::kBookmarkFolderCount; ++folder)
        folderField_->addItem(BookmarkListModel::tr("Folder %1").arg(folder), folder);
    // A bookmark the handset holds outside its folders keeps its folder unless another is chosen.
    if (!airh::isHandsetFolder(bookmark.folder()))
        folderField_->addItem(BookmarkListModel::tr("Folder %1").arg(bookmark.folder()),
                              bookmark.folder());
    folderField_->setCurrentIndex(folderField_->findData(bookmark.folder()));
    form->addRow(tr("Folder:"), folderField_);
    numberField_ = new QSpinBox(this);
    numberField_->setObjectName(QStringLiteral("numberField"));
    numberField_->setRange(0, airh::kMaxBookmarkNumber);
    numberField_->setValue(std::clamp(bookmark.number(), 0, airh::kMaxBookmarkNumber));
    form->addRow(tr("Number:"), numberField_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameField_, &QLineEdit::textChanged, this, &BookmarkDialog::updateOK);
    connect(locationField_, &QLineEdit::textChanged, this, &BookmarkDialog::updateOK);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    updateOK();
}

AirHBookmark BookmarkDialog::bookmark() const {
    AirHBookmark bookmark;
    bookmark.setBookmarkName(nameField_->text().toStdString());
    bookmark.setLocation(locationField_->text().toStdString());
    bookmark.setFolder(folderField_->currentData().toInt());
    bookmark.setNumber(numberField_->value());
    return bookmark;
}

void BookmarkDialog::updateOK() {
    const bool taken = BookmarkTextValidator::refusal(Field::Name, nameField_->text()).isEmpty() &&
                       BookmarkTextValidator::refusal(Field::Location, locationField_->text()).isEmpty();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(taken && !locationField_->text().isEmpty());
}
