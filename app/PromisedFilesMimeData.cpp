#include "PromisedFilesMimeData.h"


PromisedFilesMimeData::PromisedFilesMimeData(std::function<bool()> dropIsReal,
                                             std::function<QList<QUrl>()> stage)
    : dropIsReal_(std::move(dropIsReal)), stage_(std::move(stage)) {}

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
        if (!produced_.contains(mimeType)) produced_.insert(mimeType, (*lazy)());
        return produced_.value(mimeType);
    }
    if (mimeType != QLatin1String(kUriListFormat)) return QMimeData::retrieveData(mimeType, type);
    if (!urls_) {
        // Hovering: nothing yet, and nothing remembered, so the real drop still stages.
        if (!dropIsReal_()) return {};
        urls_ = stage_();
    }
    if (urls_->isEmpty()) return {};
    if (type.id() == QMetaType::QByteArray) {
        QByteArray list;
        for (const QUrl& url : *urls_) list += url.toEncoded() + "\r\n";
        return list;
    }
    QVariantList list;
    for (const QUrl& url : *urls_) list << url;
    return list;
}
