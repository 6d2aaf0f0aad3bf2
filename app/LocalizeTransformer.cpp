// The transformer registry, and the string-table look-up of the handset's type names.
#include "LocalizeTransformer.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Transformers are kept in one map for the whole process, which the static setter fills and the
// static getter reads; a transformer found there turns a type name into its translated text. As a
// function-local static, the map is built at first use, so even code running before main can
// register.
QHash<QString, std::shared_ptr<const ValueTransformer>>& registry() {
    static QHash<QString, std::shared_ptr<const ValueTransformer>> transformers;
    return transformers;
}

// The handset's type names, as the file-type table and the handset give them, so that lupdate
// offers them for translation.
[[maybe_unused]] const char* const kTypeNames[] = {
    QT_TRANSLATE_NOOP("LocalizeTransformer", "jpeg"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "gif"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "png"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "bmp"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "midi"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "melody"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "wave"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "amr"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "movie"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "text"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "vcard"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "vcalendar"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "html"),
    QT_TRANSLATE_NOOP("LocalizeTransformer", "other"),
};

}  // namespace

void ValueTransformer::setValueTransformer(std::shared_ptr<const ValueTransformer> transformer,
                                           const QString& name) {
    // Replaces an entry of the same name; whoever still holds the old pointer keeps that
    // transformer alive.
    registry().insert(name, std::move(transformer));
}

std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(
    const QString& name) {
    // An unknown name yields a null pointer and adds no entry, as operator[] would.
    return registry().value(name);
}

std::optional<QString> LocalizeTransformer::transformedValue(
    const std::optional<QString>& value) const {
    if (!value) return std::nullopt;
    // The context must equal the one in kTypeNames, or "jpeg" would miss its translation. The
    // temporary UTF-8 bytes last until the call returns.
    return QCoreApplication::translate(kContext, value->toUtf8().constData());
}
