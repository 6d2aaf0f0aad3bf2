// The lazy file list of a drag out, and formats produced when first asked for.
#include "PromisedFilesMimeData.h"

// Answers a drop target's requests, choosing between planned and staged URLs for the file list.
// urls_ holds the state: unset before staging, an empty list after a failure, otherwise the
// finished files. Qt asks through const methods, so what they remember is mutable.
PromisedFilesMimeData::PromisedFilesMimeData(std::function<bool()> dropIsReal,
                                             std::function<QList<QUrl>()> plan,
                                             std::function<QList<QUrl>()> stage)
    : dropIsReal_(std::move(dropIsReal)), plan_(std::move(plan)), stage_(std::move(stage)) {}

bool PromisedFilesMimeData::stage() const {
    // A failure also sets urls_, so it is not tried again. staging_ stops a second copy if a
    // request comes in while stage_ runs; that inner call returns false.
    if (!urls_ && !staging_) {
        staging_ = true;
        urls_ = stage_();
        staging_ = false;
    }
    return stagedUrls().has_value();
}

std::optional<QList<QUrl>> PromisedFilesMimeData::stagedUrls() const {
    if (!urls_ || urls_->isEmpty()) return std::nullopt;
    return urls_;
}

void PromisedFilesMimeData::setLazyFormat(const QString& format,
                                          std::function<QByteArray()> produce) {
    lazyFormats_.insert(format, std::move(produce));
}

QStringList PromisedFilesMimeData::formats() const {
    QStringList all = QMimeData::formats();  // whatever was set eagerly
    all = lazyFormats_.keys() + all;
    all.prepend(QString::fromLatin1(kUriListFormat));
    return all;
}

bool PromisedFilesMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant PromisedFilesMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (const auto lazy = lazyFormats_.constFind(mimeType); lazy != lazyFormats_.constEnd()) {
        // Looks for the key, not the data, so even an empty result is produced only once.
        if (!produced_.contains(mimeType)) produced_.insert(mimeType, (*lazy)());
        return produced_.value(mimeType);
    }
    if (mimeType != QLatin1String(kUriListFormat)) return QMimeData::retrieveData(mimeType, type);
    if (staging_) return {};
    // If staging fails, urls_ is an empty list and the target gets nothing, rather than planned
    // paths without files.
    if (!urls_ && dropIsReal_()) stage();
    // Hovering: where the files will be, and nothing remembered, so the drop still stages.
    const QList<QUrl> urls = urls_ ? *urls_ : plan_();
    if (urls.isEmpty()) return {};
    if (type.id() == QMetaType::QByteArray) {
        QByteArray list;
        // Each URL ends with CR LF, the last one too, as text/uri-list asks.
        for (const QUrl& url : urls) list += url.toEncoded() + "\r\n";
        return list;
    }
    QVariantList list;
    for (const QUrl& url : urls) list << url;
    return list;
}
