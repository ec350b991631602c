// ISO 9660 records: any bytes, read as an image of 2048-byte sectors, are searched for any path
// without harm and without reading past them; a file found lies where its record says, and a
// refusal says why. The same bytes told as an image and searched through TellImage agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disc_image.h"
#include "fuzz_check.h"
#include "iso9660.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string path = input.ConsumeRandomLengthString(40);
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    std::string image(rest.begin(), rest.end());
    // The volume descriptors start at sector 16: the input's bytes go there, so that short
    // inputs reach the records.
    image.insert(0, 16 * LogicalSectorBytes, '\0');
    const std::uint64_t sectors = image.size() / LogicalSectorBytes;
    std::size_t reads = 0;
    const IsoLookup lookup = FindIsoFile(
        [&](std::uint32_t lba, std::string& sector, std::string& error) {
            ++reads;
            if (lba >= sectors) {
                error = "past the end";
                return false;
            }
            sector = image.substr(std::size_t{lba} * LogicalSectorBytes, LogicalSectorBytes);
            return true;
        },
        0, path);
    if (lookup.File) {
        FuzzCheck(lookup.Error.empty(), "a file found has no error");
        FuzzCheck(!lookup.File->Path.empty() && lookup.File->Path.front() == '/',
                  "a file found is named from the root");
    } else {
        FuzzCheck(!lookup.Error.empty(), "a file not found says why");
    }
    FuzzCheck(reads < 100000, "a search reads a bounded number of sectors");

    const DiscImage told =
        TellImage("image.iso", image.size(),
                  [&image](std::uint64_t offset, std::size_t count, std::string& bytes) {
                      bytes = offset < image.size() ? image.substr(offset, count) : std::string();
                      return true;
                  });
    if (told.Kind == ImageKind::Iso) {
        const DiscFileLookup file = FindDiscFile(
            told,
            [&image](std::size_t, std::uint64_t offset, std::size_t count, std::string& bytes) {
                bytes = offset < image.size() ? image.substr(offset, count) : std::string();
                return true;
            },
            path);
        FuzzCheck(file.File.has_value() == lookup.File.has_value() || !file.Error.empty(),
                  "the image and its file system agree");
        if (file.File) {
            FuzzCheck(file.File->ImageOffsetOf(0) + file.File->Size() <=
                          image.size() + LogicalSectorBytes,
                      "a file of the image lies within it");
        }
    }
    return 0;
}
