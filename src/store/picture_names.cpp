/*
 * Recognises picture names, a brace, 32 hexadecimal digits and a brace, and collects them from
 * message text.
 */
#include "store/picture_names.h"

#include <algorithm>
#include <cctype>

namespace telmir {

bool isPictureName(QStringView text)
{
    if (text.size() != PictureNameLength || text.front() != u'{' || text.back() != u'}')
        return false;
    for (const QChar digit : text.sliced(1, PictureNameLength - 2))
        if (digit.unicode() > 0x7F || !isxdigit(digit.unicode()))
            return false;
    return true;
}

QStringList pictureNamesIn(QStringView text)
{
    QStringList names;
    qsizetype at = 0;
    while ((at = text.indexOf(u'{', at)) >= 0) {
        // Near the end the candidate is cut short and fails the length test. A failure moves on by
        // one character, so in "{{" followed by a name the second brace still matches.
        const QStringView candidate = text.sliced(at, std::min(PictureNameLength, text.size() - at));
        if (!isPictureName(candidate)) {
            ++at;
            continue;
        }
        if (!names.contains(candidate.toString(), Qt::CaseInsensitive))
            names.append(candidate.toString());
        at += PictureNameLength;
    }
    return names;
}

} // namespace telmir
