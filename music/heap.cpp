// heap.cpp -- the song arena: zero-filled memory released as a whole
//
// Small requests are carved from 64 KB chunks, larger ones get a chunk of
// their own. Every chunk starts with a link to the one before, so destroying
// the arena walks the list once. The arena refuses requests beyond a total
// that no module needs, so a module whose counts lie fails to load instead
// of exhausting the machine.
#include <cstdlib>
#include <cstring>

#include "music/music.h"
#include "music/music_local.h"

namespace {

constexpr size_t chunk_bytes = 64 * 1024;
constexpr size_t arena_limit = size_t{512} << 20;
constexpr size_t alignment = 16;

struct Chunk {
    Chunk* previous;
    size_t size;  // usable bytes after the header
};
constexpr size_t header_bytes = (sizeof(Chunk) + alignment - 1) & ~(alignment - 1);

unsigned char* chunk_bytes_of(Chunk* chunk) { return reinterpret_cast<unsigned char*>(chunk) + header_bytes; }

struct Arena {
    bool open;
    Chunk* chunks;  // the newest first
    size_t used;    // bytes taken from the newest small chunk
    size_t total;   // bytes handed out so far
};
Arena arena;

Chunk* new_chunk(size_t size) {
    void* memory = std::calloc(1, header_bytes + size);
    if (memory == nullptr) return nullptr;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->size = size;
    return chunk;
}

}  // namespace

int music_arena_create() {
    music_arena_destroy();
    arena.open = true;
    return 1;
}

void music_arena_destroy() {
    Chunk* chunk = arena.chunks;
    while (chunk != nullptr) {
        Chunk* previous = chunk->previous;
        std::free(chunk);
        chunk = previous;
    }
    arena = Arena{};
}

void* music_heap_alloc(size_t count) {
    if (!arena.open || count > arena_limit - arena.total) return nullptr;
    size_t rounded = (count + alignment - 1) & ~(alignment - 1);
    if (rounded == 0) rounded = alignment;
    if (rounded > chunk_bytes / 4) {
        // A chunk of its own, linked behind the current small chunk so that
        // the small chunk keeps serving.
        Chunk* own = new_chunk(rounded);
        if (own == nullptr) return nullptr;
        if (arena.chunks == nullptr) {
            arena.chunks = own;
            arena.used = rounded;
        } else {
            own->previous = arena.chunks->previous;
            arena.chunks->previous = own;
        }
        arena.total += rounded;
        return chunk_bytes_of(own);
    }
    if (arena.chunks == nullptr || arena.used + rounded > arena.chunks->size) {
        Chunk* chunk = new_chunk(chunk_bytes);
        if (chunk == nullptr) return nullptr;
        chunk->previous = arena.chunks;
        arena.chunks = chunk;
        arena.used = 0;
    }
    void* result = chunk_bytes_of(arena.chunks) + arena.used;
    arena.used += rounded;
    arena.total += rounded;
    return result;
}
