// The alerts of the application's windows: their texts, buttons, modality and answers.
#include "Alerts.h"

#include <QMessageBox>
#include <QPushButton>

#include "AirHPhoneException.h"
#include "HandsetFindingsText.h"
#include "LibraryText.h"

namespace {

// The parts every alert shares; it deletes itself once it has gone away.
QMessageBox* makeAlert(QWidget* window, const char* objectName, QMessageBox::Icon icon,
                       const QString& text, const QString& informativeText) {
    // The window becomes the Qt parent, so an alert still open is destroyed along with its window.
    auto* alert = new QMessageBox(window);
    alert->setObjectName(QString::fromLatin1(objectName));
    alert->setIcon(icon);
    alert->setWindowTitle(QStringLiteral("AH-K3001V"));
    alert->setText(text);
    alert->setInformativeText(informativeText);
    // Qt deletes the closed alert through the event loop, not on the spot, so handlers of finished
    // can still use the pointer. Whoever keeps it longer must drop it once the alert has gone.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}

// The failures of opening the line: the node is missing, cannot be opened, or is no terminal.
bool isOpenFailure(const AirHPhoneException& failure) {
    using Kind = AirHPhoneException::Kind;
    // Only these kinds make failureDetails look at the computer; a failure of another kind, such
    // as a stopped upload, gives false and gets no details.
    return failure.kind() == Kind::NotConnected || failure.kind() == Kind::CannotOpenPort ||
           failure.kind() == Kind::CannotSetOptions;
}

}  // namespace

void Alerts::showFailure(QWidget* window, const QString& message, const QString& reason,
                         const QString& details) {
    QMessageBox* alert = makeAlert(window, "failureAlert", QMessageBox::Critical, message, reason);
    // Detailed text brings a details button with it, so it is set only when there is something to
    // unfold.
    if (!details.isEmpty()) alert->setDetailedText(details);
    QPushButton* ok = alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    // Escape and the window's close button then end the alert just as "OK" does.
    alert->setEscapeButton(ok);
    alert->open();  // window-modal
}

// Builds one or two lines: the localized message, then the detail of a phone failure. A failure
// without a detail gets no trailing line break.
QString Alerts::failureReason(const std::exception& failure) {
    // The library's messages are English keys of the string table; other exceptions carry their
    // own text, which has no entry and shows unchanged.
    QString reason = localizedLibraryText(failure.what());
    // The pointer form of the cast gives null for other exceptions instead of throwing, so they
    // skip the detail.
    if (const auto* phoneFailure = dynamic_cast<const AirHPhoneException*>(&failure);
        phoneFailure && !phoneFailure->detail().empty())
        reason += QLatin1Char('\n') + QString::fromStdString(phoneFailure->detail());
    return reason;
}

// Throws the stored exception again, since its type can only be told by catching it. The pointer
// must not be null: rethrowing a null one is undefined.
QString Alerts::failureReason(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        // Caught by reference, so the object keeps its real type and the overload's cast still
        // finds a phone failure's detail.
        return failureReason(exception);
    } catch (...) {
        // Reached by thrown values not derived from std::exception, which have no what() to show.
        return tr("An unexpected error occurred.");
    }
}

// Sorts the failure by rethrowing it, as failureReason does, and needs a pointer that is not null
// for the same reason. An empty result can go straight to showFailure, which then adds no details.
QString Alerts::failureDetails(const std::exception_ptr& failure, const std::string& devicePath) {
    try {
        std::rethrow_exception(failure);
    } catch (const AirHPhoneException& phoneFailure) {
        if (!isOpenFailure(phoneFailure)) return {};
        return handsetFindingsText(devicePath);
    } catch (...) {
        // Nothing may escape from here: another exception, phone-related or not, simply means no
        // details.
        return {};
    }
}

// The texts mark the driver's name with %@, which QString::arg does not know, so replace() fills
// it in. The call returns while the alert is still showing; whatever must follow it belongs in
// ended.
void Alerts::showDriverMissing(QWidget* window, const QString& driverName, QObject* receiver,
                               std::function<void()> ended) {
    // The formats are looked up first and filled in afterwards.
    QMessageBox* alert = makeAlert(
        window, "driverAlert", QMessageBox::Critical,
        tr("Couldn't use this application because the %@ didn't exist.")
            .replace(QLatin1String("%@"), driverName),
        tr("You need to install the %@ or later. The application will be quited.")
            .replace(QLatin1String("%@"), driverName));
    QPushButton* quit = alert->addButton(tr("Quit"), QMessageBox::AcceptRole);
    alert->setDefaultButton(quit);
    alert->setEscapeButton(quit);
    // Blocks the application's other windows too. It is shown with show() because open() would
    // make it window-modal again.
    alert->setWindowModality(Qt::ApplicationModal);
    // finished comes after the button as well as after Escape or closing, so one connection covers
    // them all. With receiver as context, nothing is called once it is destroyed. ended is called
    // untested and must not be empty.
    QObject::connect(alert, &QDialog::finished, receiver, [ended = std::move(ended)] { ended(); });
    alert->show();
}

// The common path of the questions: builds the alert, connects the answer, opens it and returns at
// once with the alert still showing. answered runs later from the event loop, so callers must not
// expect an answer when this returns. It is called untested and must not be empty.
QMessageBox* Alerts::ask(QWidget* window, const char* objectName, QMessageBox::Icon icon,
                         const QString& message, const QString& informativeText,
                         const QString& acceptText, QObject* receiver,
                         std::function<void(bool accepted)> answered, bool acceptIsDefault,
                         const QString& details, const QString& rejectText) {
    QMessageBox* alert = makeAlert(window, objectName, icon, message, informativeText);
    if (!details.isEmpty()) alert->setDetailedText(details);
    QPushButton* accept = alert->addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(rejectText.isEmpty() ? tr("Cancel") : rejectText,
                                           QMessageBox::RejectRole);
    // The default button is the one Enter presses. Questions where a hasty Enter would lose
    // something pass false, as askToDiscardChanges does.
    alert->setDefaultButton(acceptIsDefault ? accept : cancel);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    // Connected before open(), so that no answer can be missed.
    QObject::connect(alert, &QDialog::finished, receiver,
                     [alert, accept, answered = std::move(answered)] {
                         // Gone before whatever the answer starts: a progress sheet may come
                         // on the same window.
                         alert->close();
                         // Compares buttons instead of reading finished's result code: anything
                         // but the accepting button, Escape included, counts as a refusal.
                         answered(alert->clickedButton() == accept);
                     });
    alert->open();
    return alert;
}

void Alerts::askToReplace(QWidget* window, QObject* receiver,
                          std::function<void(bool replace)> answered) {
    // Leaves the trailing parameters of ask at their defaults: Enter replaces, and the other
    // button reads "Cancel".
    ask(window, "replaceAlert", QMessageBox::Information,
        tr("The file that has same name exists in the AIR-EDGE PHONE. Are you sure you want to "
           "replace ?"),
        tr("If you select to replace then the file in the AIR-EDGE PHONE will be replaced."),
        tr("Replace"), receiver, std::move(answered));
}

void Alerts::askToReplaceFromBackup(QWidget* window, const QStringList& names, QObject* receiver,
                                    std::function<void(bool replace)> answered) {
    QStringList quoted;
    // Each name gets its own quotes before joining, so a name with a comma in it still reads as
    // one: “a, b”, “c”.
    for (const QString& name : names) quoted << tr("\u201c%1\u201d").arg(name);
    ask(window, "replaceFromBackupAlert", QMessageBox::Information,
        tr("The AIR-EDGE PHONE holds other files under names that the backup has. Do you want to "
           "replace them with the backup's copies?"),
        tr("Held otherwise: %1. If you don't replace them, they stay as they are, and the other "
           "files are restored.")
            .arg(quoted.join(QStringLiteral(", "))),
        tr("Replace"), receiver, std::move(answered), true, {}, tr("Don't Replace"));
}

void Alerts::askToRestoreBookmarks(QWidget* window, int count, QObject* receiver,
                                   std::function<void(bool replace)> answered) {
    // The false makes "Leave Them" the default, so Enter keeps the handset's bookmarks.
    ask(window, "restoreBookmarksAlert", QMessageBox::Warning,
        tr("Do you want to replace the bookmarks in the AIR-EDGE PHONE with the backup's?"),
        tr("All the bookmarks in the AIR-EDGE PHONE will be replaced with those of the backup "
           "(%1 in all).")
            .arg(count),
        tr("Replace Bookmarks"), receiver, std::move(answered), false, {}, tr("Leave Them"));
}

void Alerts::showNotice(QWidget* window, const QString& message, const QString& informativeText,
                        const QString& details) {
    QMessageBox* alert =
        makeAlert(window, "noticeAlert", QMessageBox::Information, message, informativeText);
    // Needs no test for empty text: Qt's message box then shows no details button.
    alert->setDetailedText(details);
    QPushButton* ok = alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->open();  // window-modal
}

void Alerts::askToReplaceBookmarks(QWidget* window, int count, QObject* receiver,
                                   std::function<void(bool replace)> answered) {
    // acceptIsDefault stays true here, so Enter accepts, unlike in askToRestoreBookmarks.
    ask(window, "replaceBookmarksAlert", QMessageBox::Warning,
        tr("Are you sure you want to replace the bookmarks in the AIR-EDGE PHONE?"),
        tr("All the bookmarks in the AIR-EDGE PHONE will be replaced with the bookmarks of this "
           "window (%1 in all).")
            .arg(count),
        tr("Replace"), receiver, std::move(answered));
}

void Alerts::askToDiscardChanges(QWidget* window, QObject* receiver,
                                 std::function<void(bool discard)> answered) {
    // "Cancel" is the default, so Enter keeps the unsent changes.
    ask(window, "discardAlert", QMessageBox::Warning,
        tr("Do you want to discard the changes to the bookmarks?"),
        tr("The changes haven't been written to the AIR-EDGE PHONE. If you discard them, they "
           "will be lost."),
        tr("Discard"), receiver, std::move(answered), false);
}

void Alerts::askToImportOverChanges(QWidget* window, const QString& fileName, QObject* receiver,
                                    std::function<void(bool import)> answered) {
    // "Cancel" is the default here too; only a deliberate "Import" gives up the list on show.
    ask(window, "importOverChangesAlert", QMessageBox::Warning,
        tr("Replace this list, with its changes, by the bookmarks of \u201c%1\u201d?")
            .arg(fileName),
        tr("The changes haven't been written to the AIR-EDGE PHONE. The import takes their place; "
           "Undo brings them back."),
        tr("Import"), receiver, std::move(answered), false);
}

void Alerts::askToWriteWithoutOutsideBookmarks(QWidget* window, int written,
                                               const QStringList& outside, QObject* receiver,
                                               std::function<void(bool write)> answered) {
    // The first ones named in the text, all of them in the details.
    constexpr int kNamed = 10;
    // mid() returns the whole list when it has fewer than ten items.
    QStringList named = outside.mid(0, kNamed);
    // With 13 bookmarks outside, ten are named, followed by "and 3 more"; with exactly ten there
    // is no such line, and no details either.
    if (outside.size() > kNamed) named << tr("and %1 more").arg(outside.size() - kNamed);
    // The bookmarks' texts are appended after the arg() calls, so a "%1" within one of them is not
    // taken for a place to fill in.
    ask(window, "outsideFoldersAlert", QMessageBox::Warning,
        tr("Write the bookmarks without those outside the folders 0 to 19?"),
        tr("The AIR-EDGE PHONE takes bookmarks into its folders 0 to 19 only. Writing replaces "
           "all its bookmarks with the %1 of this window in those folders, so these %2 would be "
           "erased from it:")
                .arg(written)
                .arg(outside.size()) +
            QStringLiteral("\n") + named.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
            tr("To keep them, cancel and move them into one of the folders 0 to 19."),
        tr("Write Without Them"), receiver, std::move(answered), false,
        outside.size() > kNamed ? outside.join(QLatin1Char('\n')) : QString());
}

void Alerts::showBookmarkWriteFailure(QWidget* window, const QString& message,
                                      const QString& reason, const QString& details,
                                      bool started, QObject* receiver,
                                      std::function<void()> readAgain) {
    // started alone decides what is claimed about the handset, so the caller must pass true as
    // soon as anything may have been sent.
    const QString holds =
        started ? tr("The writing had begun: the AIR-EDGE PHONE may now hold only some of the "
                     "bookmarks, or none. Read its list again to see what it holds.")
                : tr("Nothing was written: the AIR-EDGE PHONE still holds the bookmarks it had "
                     "before.");
    QMessageBox* alert = makeAlert(window, "failureAlert", QMessageBox::Critical, message,
                                   reason + QStringLiteral("\n\n") + holds);
    if (!details.isEmpty()) alert->setDetailedText(details);
    // Not built with ask(), since "Read Again" is neither an acceptance nor a refusal of anything.
    // The handler knows it by its pointer, not by its role.
    QPushButton* read = alert->addButton(tr("Read Again"), QMessageBox::ActionRole);
    QPushButton* ok = alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    // What the handset holds is worth seeing first when nobody knows it.
    alert->setDefaultButton(started ? read : ok);
    // Escape counts as "OK", even when "Read Again" is the default, so closing the alert never
    // starts a read.
    alert->setEscapeButton(ok);
    QObject::connect(alert, &QDialog::finished, receiver,
                     [alert, read, readAgain = std::move(readAgain)] {
                         // Closed first, as in ask(), so that the reading can put up its own sheet
                         // on the window.
                         alert->close();
                         // readAgain may be empty; the button then just closes the alert.
                         if (alert->clickedButton() == read && readAgain) readAgain();
                     });
    alert->open();  // window-modal
}

// Asked over the progress sheet, because that sheet is what covers the window during a copy. "Keep
// Copying" is the default, so Enter lets the copy go on.
QMessageBox* Alerts::askToStopCopyAndQuit(QWidget* sheet, const QString& fileName,
                                          QObject* receiver,
                                          std::function<void(bool stop)> answered) {
    QMessageBox* question =
        ask(sheet, "stopCopyAlert", QMessageBox::Warning,
            tr("A copy into the AIR-EDGE PHONE is under way. Do you want to stop it and quit?"),
            QString(), tr("Stop and Quit"), receiver, std::move(answered), false, {},
            tr("Keep Copying"));
    // ask() was given an empty text. Filling it in after the alert has opened is in time, because
    // open() returns before the event loop goes on.
    setFileLeftIncomplete(question, fileName);
    return question;
}

void Alerts::setFileLeftIncomplete(QMessageBox* question, const QString& fileName) {
    // Replaces the whole text, so it can be called again for each next file. question must still
    // exist: it deletes itself after closing.
    question->setInformativeText(
        tr("If you stop now, \u201c%1\u201d is left incomplete in the AIR-EDGE PHONE: the rest "
           "of it is sent as zero bytes, so that the handset is ready for use again. The files "
           "not begun yet are not copied.")
            .arg(fileName));
}
