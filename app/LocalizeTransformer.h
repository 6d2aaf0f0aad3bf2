#pragma once
// Value transformers by name, and the one that shows a text through the string table.
#include <QString>
#include <memory>
#include <optional>

// A one-way conversion of a displayed value, made available to the list's columns by name.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    static bool allowsReverseTransformation() { return false; }
    // Absent in, absent out.
    virtual std::optional<QString> transformedValue(const std::optional<QString>& value) const = 0;

    // Registered transformers live until they are replaced; null when none has the name.
    static void setValueTransformer(std::shared_ptr<const ValueTransformer> transformer,
                                    const QString& name);
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const QString& name);
};

// Shows a text through the string table, with the text itself as the key: a key without an entry
// is shown unchanged. The list's type column uses it for the handset's type names.
class LocalizeTransformer : public ValueTransformer {
public:
    static constexpr char kName[] = "LocalizeTransformer";
    static constexpr char kContext[] = "LocalizeTransformer";
    std::optional<QString> transformedValue(const std::optional<QString>& value) const override;
};
