// Checking names from demo files and race servers before they name a file.
#include "resources/data_name.h"

#include "platform/log.h"
#include "resources/intern.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t logged_name_length = 100;
// Refusals already logged: a demo's header is read again at every restart of its race.
constexpr size_t remembered_refusals = 256;
std::vector<std::string> refusals;

bool control_character(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Control characters shown as '?', so the log keeps one line per message.
std::string printable(const char* name)
{
    std::string text(name, strnlen(name, logged_name_length));
    for (char& c : text)
        if (control_character((unsigned char)c))
            c = '?';
    return text;
}

} // namespace

int is_plain_data_name(const char* name)
{
    if (!name)
        return 0;
    if (name[0] == '@')
        name++;
    if (!name[0] || name[0] == '/')
        return 0;
    if (isalpha((unsigned char)name[0]) && name[1] == ':')
        return 0;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || control_character((unsigned char)*p))
            return 0;
    for (const char* part = name;;) {
        const char* end = strchr(part, '/');
        size_t length = end ? size_t(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return 0;
        if (!end)
            return 1;
        part = end + 1;
    }
}

const char* outside_data_name(const char* name, const char* what)
{
    if (!name || !name[0])
        return nullptr;
    if (!is_plain_data_name(name)) {
        std::string line = std::string(what) + " '" + printable(name) + "'";
        if (std::find(refusals.begin(), refusals.end(), line) != refusals.end())
            return nullptr;
        if (refusals.size() < remembered_refusals)
            refusals.push_back(line);
        log_printf("%s is not a game data name; using the default\n", line.c_str());
        return nullptr;
    }
    return intern_name(name);
}

void forget_refused_names() { refusals.clear(); }
