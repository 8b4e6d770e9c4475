/*
 * Makes and recognises the temporary copy names, with both functions sharing one prefix and suffix
 * so that they agree.
 */
#include "platform/paths/PartialNames.h"

namespace platform::partialname {
namespace {

constexpr QByteArrayView kPrefix(".zavel-");
constexpr QByteArrayView kSuffix(".part");

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

QByteArray make(quint64 random)
{
    return kPrefix.toByteArray() + QByteArray::number(random, 16) + kSuffix.toByteArray();
}

bool isPartial(QByteArrayView name)
{
    // Requires at least one digit; 12 characters are just the prefix (7) and suffix (5).
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.startsWith(kPrefix) || !name.endsWith(kSuffix))
        return false;
    const QByteArrayView digits = name.sliced(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    for (const char c : digits) {
        if (!isHexDigit(c))
            return false;
    }
    // A 64-bit number has at most 16 hexadecimal digits.
    return digits.size() <= 16;
}

} // namespace platform::partialname
