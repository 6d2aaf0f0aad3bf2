#pragma once
// A drag's data whose file list is made only when a target really takes the files.
#include <QList>
#include <QMimeData>
#include <QMap>
#include <QUrl>
#include <functional>
#include <optional>

// The data of a drag out of the list. Nothing exists locally when the drag starts: the files are
// made only when a target really takes them. The one format every file manager accepts is
// text/uri-list, so it is offered, but the copy runs only for a drop: some targets ask while the
// pointer merely passes over them, and a copy must not run for that: they are shown where the
// files will be, still empty. Some of those keep that answer and copy from those paths at the
// drop without asking again, so the drag stages the files (stage) before it lets such a drop
// reach its target; a target that asks only at the drop gets them staged then.
class PromisedFilesMimeData : public QMimeData {
    Q_OBJECT
public:
    static constexpr char kUriListFormat[] = "text/uri-list";

    // dropIsReal: whether the target's request comes at the drop (not while hovering).
    // plan: the URLs the files will have, for a target that asks while hovering (nothing is
    // read for it). stage: copies the files there and gives their URLs (empty on failure); called
    // at most once, at the drop.
    PromisedFilesMimeData(std::function<bool()> dropIsReal, std::function<QList<QUrl>()> plan,
                          std::function<QList<QUrl>()> stage);

    // Copies the files now, unless done already; true when they are there, complete. While the
    // copy runs, requests for the file list are refused: its paths are not complete yet.
    bool stage() const;
    // The staged files' URLs, once they are complete.
    std::optional<QList<QUrl>> stagedUrls() const;

    // A further format whose data is made when first asked for, and kept.
    void setLazyFormat(const QString& format, std::function<QByteArray()> produce);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<bool()> dropIsReal_;
    std::function<QList<QUrl>()> plan_;
    std::function<QList<QUrl>()> stage_;
    mutable std::optional<QList<QUrl>> urls_;  // made at the drop (empty when that failed)
    mutable bool staging_ = false;
    QMap<QString, std::function<QByteArray()>> lazyFormats_;
    mutable QMap<QString, QByteArray> produced_;
};
