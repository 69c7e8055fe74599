// The clean-up's relocation step: after a header with the moving mark has
// been copied, point the record's tables at the copy when the moved header
// was the record's current one. Writes nothing to flash.
#include "pmm_flash.h"
#include "pmm_groups.h"

// Finds where the tables say the record stands and changes them only if that is old_address, so
// moving a superseded header leaves them alone. The header at old_address must still be readable
// when this runs.
void pmm_cleanup_relocate(std::uint8_t /*category*/, std::uint32_t old_address, std::uint32_t new_address) {
    std::uint8_t moved[12];
    std::uint8_t copy[12];
    pmm_header_read(old_address, moved);
    pmm_header_read(new_address, copy);

    // The moving mark is ignored.
    std::uint8_t unmarked[12];
    // Setting the bit in either case gives the same state with or without the mark.
    unmarked[0] = moved[0] | PMM_STATE_MOVING;
    const std::uint8_t state = pmm_header_state(unmarked);

    // This byte is a table index, not a group id.
    const std::uint8_t group_index = moved[1];
    const pmm_group_def* group = pmm_group_at(group_index);
    if (!group || group->id == PMM_INTERNAL_GROUP) return;

    // Low byte first: 2C 01 is record 300.
    const std::uint16_t record = static_cast<std::uint16_t>(moved[2] | moved[3] << 8);
    std::uint16_t location = 0;
    std::uint16_t place = 0;
    if (!pmm_location_words_get(group_index, record, &location, &place)) return;
    const std::uint8_t type = location & PMM_LOC_TYPE_MASK;

    std::uint32_t current = PMM_ADDRESS_NONE;
    pmm_handle* handle = nullptr;
    if (type == PMM_LOC_HANDLE) {
        handle = pmm_handle_get(static_cast<std::uint8_t>(place));
        if (handle && state == 4) current = handle->b;
        if (handle && state == 16) current = handle->c;
    } else {
        pmm_record_location_get(group_index, record, &current);
    }
    // A missing handle, or a handle record in a state other than 4 or 16, also ends here with no
    // address found, so handle is not null below.
    if (current == PMM_ADDRESS_NONE || current != old_address || type == PMM_LOC_NONE) return;

    if (type == PMM_LOC_HANDLE) {
        if (state == 4) handle->b = new_address;
        if (state == 16) handle->c = new_address;
        return;
    }

    pmm_record_location_set(group_index, record, new_address);

    const std::uint8_t link_moved = moved[5];
    const std::uint8_t link_copy = copy[5];
    if (link_moved != PMM_LINK_NONE && link_moved != link_copy && type == 5) {
        // Read again, so that the write below does not put back words from before
        // pmm_record_location_set.
        pmm_location_words_get(group_index, record, &location, &place);
        // Only the type bits change, from 5 to 4 here or to 1 for state 8.
        if (state == 4) location = static_cast<std::uint16_t>((location & ~PMM_LOC_TYPE_MASK) | 4);
        if (state == 8) location = static_cast<std::uint16_t>((location & ~PMM_LOC_TYPE_MASK) | 1);
        pmm_location_words_set(group_index, record, location, place);
    }
}
