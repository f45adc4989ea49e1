// Rider info texts in and out, and the password proof.
#include "race/rider_info.h"

#include "race/net_client.h"
#include "race/setup_settings.h"
#include "resources/data_name.h"
#include "resources/intern.h"
#include "resources/little_endian.h"
#include "resources/ripemd160.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int info_parts = 5; // bike and four textures on the first line
constexpr int number_length = 3;

const char* const texture_kinds[] = {"riding gear", "bike graphics", "wheel graphics", "helmet"};

const char* part_value(const std::string& part) { return intern_name(part.c_str()); }

// The textures name game data; an empty one is the default, as the sender's own default goes
// over the wire as "".
const char* texture_value(int slot, int kind, const std::string& part)
{
    char what[64];
    snprintf(what, sizeof what, "Rider %d's %s", slot, texture_kinds[kind]);
    return outside_data_name(part.c_str(), what);
}

} // namespace

int format_rider_info(char* buffer, int size)
{
    if (size <= 0)
        return 0;
    const char* bike = bike_choice.count > 0 ? bike_choice.names[bike_choice.current] : "";
    auto texture = [](const choice_widget* choice) {
        const char* file = chosen_texture_file(choice);
        return file ? file : "";
    };
    const char* rider_texture = texture(&rider_texture_choice);
    const char* bike_texture = texture(&bike_texture_choice);
    const char* wheel_texture = texture(&wheel_texture_choice);
    const char* head_texture = texture(&head_texture_choice);
    const char* number = rider_number_field.buffer;
    const char* name = rider_name_field.buffer;
    int n = snprintf(buffer, size_t(size), "%s|%s|%s|%s|%s\n%s\n%s", bike, rider_texture,
        bike_texture, wheel_texture, head_texture, number, name);
    if (n < 0 || n >= size)
        n = snprintf(buffer, size_t(size), "%s\n%s\n%s", bike, number, name);
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

void parse_rider_info(int slot, const char* text)
{
    if (slot < 0 || slot >= rider_slot_count)
        return;
    remote_rider_row& row = remote_rider_tables[slot];
    const char* first_end = strchr(text, '\n');
    std::string first(text, first_end ? size_t(first_end - text) : strlen(text));
    const char** columns[info_parts] = {
        &row.bike, &row.rider_texture, &row.bike_texture, &row.wheel_texture, &row.head_texture};
    size_t at = 0;
    for (int i = 0; i < info_parts && at <= first.size(); i++) {
        size_t bar = first.find('|', at);
        size_t end = i < info_parts - 1 && bar != std::string::npos ? bar : first.size();
        if (i == info_parts - 1 && bar != std::string::npos)
            end = bar; // text after a fifth '|' is ignored
        std::string part = first.substr(at, end - at);
        *columns[i] = i == 0 ? part_value(part) : texture_value(slot, i - 1, part);
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    if (!first_end)
        return;
    const char* second = first_end + 1;
    const char* second_end = strchr(second, '\n');
    size_t length = second_end ? size_t(second_end - second) : strlen(second);
    length = length < number_length ? length : number_length;
    memcpy(row.number, second, length);
    row.number[length] = 0;
    if (!second_end)
        return;
    const char* third = second_end + 1;
    const char* third_end = strchr(third, '\n');
    row.name =
        part_value(std::string(third, third_end ? size_t(third_end - third) : strlen(third)));
}

void password_proof(const char* password, uint32_t connection_id, unsigned char out[4])
{
    memset(out, 0, 4);
    if (!password)
        return;
    ripemd160_state digest;
    ripemd160_init(&digest);
    ripemd160_update(&digest, password, int(strlen(password)));
    unsigned char id[4];
    store_u32_le(id, connection_id);
    ripemd160_update(&digest, id, sizeof id);
    ripemd160_final(&digest);
    for (int i = 0; i < 4; i++)
        out[i] = digest.digest[3 - i];
}
