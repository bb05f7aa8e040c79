// Quoting and escaping a CSV field.
#include "sweep/render/csv_field.h"

#include "sweep/text.h"

namespace sweep {

// Escapes unprintable bytes first, then quotes the field only where a comma or quote remains,
// doubling inner quotes: a"b becomes "a""b".
std::string csv_field(const std::string &raw)
{
    std::string text = escape_unprintable(raw);
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace sweep
