// source.cpp -- the module source: a resource, a block of memory or a file
#include <cstdio>
#include <cstring>

#include "content/content.h"
#include "music/music_local.h"

// Presents a module as one seekable run of bytes, whichever of three places it comes from. Opening
// fills the single global record with either a data pointer or a FILE*; reading and seeking then
// look at which of the two is set, not at kind. Closing clears the record, so one source is open
// at a time.
ModuleSource module_source;

int music_source_open(const void* source, uintptr_t size, int kind) {
    // Overwrites the record without closing a file it may hold, so an earlier source must be
    // closed first.
    module_source = ModuleSource{};
    module_source.kind = kind <= 0 ? 0 : kind == 1 ? 1 : 2;
    if (source == nullptr) return 0;
    if (module_source.kind == 0) {
        const ContentResource* resource = content_find(static_cast<const char*>(source));
        if (resource == nullptr) return 0;
        module_source.data = resource->data;
        module_source.size = static_cast<int64_t>(resource->size);
        return 1;
    }
    if (module_source.kind == 1) {
        module_source.data = static_cast<const unsigned char*>(source);
        module_source.size = static_cast<int64_t>(size);
        return 1;
    }
    FILE* file = std::fopen(static_cast<const char*>(source), "rb");
    if (file == nullptr) return 0;
    // The size bounds the seeks, as it does for memory.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return 0;
    }
    long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    module_source.file = file;
    // If ftell fails the size becomes 0, and every seek then lands on 0.
    module_source.size = end < 0 ? 0 : end;
    return 1;
}

size_t music_source_read(void* destination, size_t count) {
    ModuleSource& s = module_source;
    if (s.file != nullptr) {
        // Not limited by size here: fread finds the end itself, and position advances only by the
        // bytes delivered.
        size_t n = std::fread(destination, 1, count, static_cast<FILE*>(s.file));
        s.position += static_cast<int64_t>(n);
        return n;
    }
    if (s.data == nullptr) return 0;
    // A read across the end copies what is left but still moves on by the
    // full count, so later reads deliver nothing.
    int64_t n = static_cast<int64_t>(count);
    // With size 100, position 90 and count 20, 10 bytes are copied and position becomes 110; the
    // next read gets n = -10 and returns 0.
    if (s.position + n >= s.size) n = s.size - s.position;
    if (n <= 0) return 0;
    std::memcpy(destination, s.data + s.position, static_cast<size_t>(n));
    s.position += static_cast<int64_t>(count);
    return static_cast<size_t>(n);
}

int64_t music_source_seek(int64_t offset, int relative) {
    ModuleSource& s = module_source;
    int64_t target = offset + (relative ? s.position : 0);
    if (target < 0) target = 0;
    // A relative seek starts from the overshot position: from 110, -5 gives 105, limited to 100.
    if (target > s.size) target = s.size;
    if (s.file != nullptr && std::fseek(static_cast<FILE*>(s.file), static_cast<long>(target), SEEK_SET) != 0)
        target = std::ftell(static_cast<FILE*>(s.file));
    s.position = target;
    return target;
}

int64_t music_source_remaining() {
    int64_t left = module_source.size - module_source.position;
    return left > 0 ? left : 0;
}

void music_source_close() {
    if (module_source.file != nullptr) std::fclose(static_cast<FILE*>(module_source.file));
    // Clearing the file pointer makes a second close harmless; memory behind data is not freed
    // here.
    module_source = ModuleSource{};
}
