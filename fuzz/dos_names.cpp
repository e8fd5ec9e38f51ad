// Host names to 8.3 names: the input's NUL- or '/'-separated pieces are the names of one host
// directory (any other bytes a Linux name can hold). Every name gets exactly one valid DOS name,
// no two the same, a valid upper-case name keeps itself unless an earlier name took it, and each
// DOS name leads back to its host name.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/disk/DosNames.h"

namespace names = zephyra::dosNames;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    names::Listing listing;
    std::set<std::string> seen;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find_first_of(std::string_view("\0/", 2), start);
        if (end == std::string_view::npos) end = input.size();
        const std::string name(input.substr(start, end - start));
        start = end + 1;
        // A directory holds each name once, never "." or "..", and at most 255 bytes of one.
        if (name.empty() || name == "." || name == ".." || name.size() > 255) continue;
        if (seen.insert(name).second) listing.hosts.add(name);
    }
    listing.nameEntries();
    FUZZ_CHECK(listing.entries.size() == listing.hosts.size());

    std::set<std::string> dosNames;
    std::set<std::uint32_t> hosts;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const names::NamedEntry& entry = listing.entries[i];
        const std::string dos = entry.dos.text();
        FUZZ_CHECK(names::isValid(dos));
        FUZZ_CHECK(names::upper(dos) == dos);
        FUZZ_CHECK(names::DosName(dos) == entry.dos);
        FUZZ_CHECK(dosNames.insert(dos).second);
        // The id of a name the directory holds, and of no other entry's.
        const std::uint32_t hostId = listing.hostIndex(entry);
        FUZZ_CHECK(hosts.insert(hostId).second);
        if (i > 0) FUZZ_CHECK(listing.entries[i - 1].dos < entry.dos);
        const std::string_view host = listing.hosts[hostId];
        FUZZ_CHECK(seen.contains(std::string(host)));
        FUZZ_CHECK(listing.hostName(dos) == host);
        FUZZ_CHECK(listing.dosName(host) == dos);
    }
    // A host name that is itself a valid DOS name in upper case is never anything else.
    listing.hosts.forEach([&](names::HostNames::Id, std::string_view host) {
        if (names::isValid(host) && names::upper(host) == host)
            FUZZ_CHECK(listing.dosName(host) == host);
    });
    return 0;
}
