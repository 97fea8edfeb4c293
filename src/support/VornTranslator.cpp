/*
 * Holds the one installed translator in a file-local pointer and answers text lookups through it.
 * TranslateText passes the text as its own key to TranslateKey, which asks the installed
 * translator's Lookup. UnescapeText is a pure string function and uses none of that state.
 */
#include "support/VornTranslator.h"

namespace {

std::unique_ptr<TVornTranslator> gTranslator;

} // namespace

QString TVornTranslator::Lookup(const QString& key, const QString& defaultText)
{
    if (OnLookup)
        OnLookup(key, defaultText);
    const std::unique_ptr<THashTable::Item>& item = Strings.Find(key);
    if (!item || item->Value.isEmpty())
        return defaultText;
    return item->Value;
}

TVornTranslator* Translator()
{
    return gTranslator.get();
}

void SetTranslator(std::unique_ptr<TVornTranslator> translator)
{
    // The move destroys the translator installed before, so a pointer obtained earlier from
    // Translator() must not be used after this call.
    gTranslator = std::move(translator);
}

QString TranslateKey(const QString& key, const QString& defaultText)
{
    if (key.isEmpty())
        return QString();
    if (!gTranslator)
        return defaultText;
    return gTranslator->Lookup(key, defaultText);
}

QString TranslateText(const QString& text)
{
    return TranslateKey(text, text);
}

QString UnescapeText(const QString& text)
{
    if (text.size() < 2)
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            QChar replacement;
            if (next == QLatin1Char('n'))
                replacement = QChar(10);
            else if (next == QLatin1Char('r'))
                replacement = QChar(13);
            else if (next == QLatin1Char('s'))
                replacement = QLatin1Char(' ');
            else if (next == QLatin1Char('\\'))
                replacement = QLatin1Char('\\');
            // A null replacement means an unknown escape: the backslash is kept and the next
            // character is copied on the next pass.
            if (!replacement.isNull()) {
                result += replacement;
                ++i;
                continue;
            }
        }
        result += ch;
    }
    return result;
}
