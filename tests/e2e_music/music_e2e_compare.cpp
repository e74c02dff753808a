// music_e2e_compare.cpp -- holds a recording of the program's sound to the offline render
//
//   music_e2e_compare RECORDING.raw SECONDS
//
// RECORDING is raw 44100 Hz stereo signed 16-bit PCM as SDL's disk audio
// driver writes it. The device may play silence before the song starts (it
// runs while the song is being loaded), so the recording is aligned with the
// render of the embedded "module" by their first sounding frame; from there
// SECONDS of it must equal the render sample for sample. Exit code 0 when
// they do, 1 when they do not, 2 on a usage or input error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/content.h"
#include "music/xm_offline.h"

namespace {

constexpr long frame_rate = 44100;

long first_sounding_frame(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) return long(i / 2);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: music_e2e_compare RECORDING.raw SECONDS\n");
        return 2;
    }
    long frames = long(std::atof(argv[2]) * frame_rate);
    std::vector<int16_t> recorded;
    if (FILE* file = std::fopen(argv[1], "rb")) {
        int16_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, sizeof(int16_t), 4096, file)) > 0)
            recorded.insert(recorded.end(), buffer, buffer + n);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "music_e2e_compare: cannot read %s\n", argv[1]);
        return 2;
    }

    const ContentResource* module = content_find("module");
    if (module == nullptr || !xm_offline_open(module->data, module->size)) {
        std::fprintf(stderr, "music_e2e_compare: no embedded module to render\n");
        return 2;
    }
    // A few blocks more than compared, for the alignment.
    std::vector<int16_t> rendered;
    while (long(rendered.size()) < 2 * (frames + 8 * 1024)) {
        const int16_t* block = xm_offline_render_block();
        rendered.insert(rendered.end(), block, block + 2 * 1024);
    }
    xm_offline_close();

    long recorded_start = first_sounding_frame(recorded);
    long rendered_start = first_sounding_frame(rendered);
    if (recorded_start < 0 || rendered_start < 0) {
        std::printf("no sound: recorded %zu frames, first sounding %ld; render first sounding %ld\n",
                    recorded.size() / 2, recorded_start, rendered_start);
        return 1;
    }
    long lead = recorded_start - rendered_start;  // silence the device played first
    if (lead < 0 || long(recorded.size() / 2) < lead + frames) {
        std::printf("recording too short: %zu frames, the song starts at frame %ld, %ld frames wanted\n",
                    recorded.size() / 2, lead, frames);
        return 1;
    }
    long mismatches = 0, first_mismatch = -1;
    for (long i = 0; i < 2 * frames; ++i)
        if (recorded[size_t(2 * lead + i)] != rendered[size_t(i)]) {
            if (first_mismatch < 0) first_mismatch = i / 2;
            ++mismatches;
        }
    if (mismatches != 0) {
        std::printf("%ld of %ld samples differ; the first at song frame %ld (block %ld)\n", mismatches,
                    2 * frames, first_mismatch, first_mismatch / 1024);
        return 1;
    }
    std::printf("%ld frames equal the offline render, after %ld frames of silence\n", frames, lead);
    return 0;
}
