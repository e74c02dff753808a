// corpus_modules.h -- the real-world modules that the corpus checks play
//
// scripts/fetch-corpus.sh puts them into one folder; QV_XM_CORPUS (the
// environment) overrides the folder the build was configured with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline constexpr const char* xm_corpus_modules[] = {
    "cerror-bobmberclone",
    "cerror-bomberclone_numero_2",
    "endscroll",
    "flobopuyo_game1",
    "flobopuyo_game2",
    "flobopuyo_gameover",
    "flobopuyo_menu",
    "flow",
    "heroes01",
    "heroes02",
    "heroes03",
    "heroes04",
    "heroes05",
    "heroes06",
    "heroes07",
    "heroes08",
    "heroes09",
    "heroes10",
    "intro",
    "mario_is_a_weenie",
    "menu",
    "slice_me_nice",
    "strange_fear",
    "strange_fear2",
    "strange_gameover",
    "vodovod",
    "walk",
    "zb-tnt",
};

inline std::string xm_corpus_dir() {
    const char* from_environment = std::getenv("QV_XM_CORPUS");
    if (from_environment != nullptr && from_environment[0] != '\0') return from_environment;
#ifdef QV_XM_CORPUS_DIR
    return QV_XM_CORPUS_DIR;
#else
    return "";
#endif
}

// A whole file's bytes; empty when it cannot be read.
inline std::vector<unsigned char> xm_read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// The module's bytes; empty when it cannot be read.
inline std::vector<unsigned char> xm_corpus_read(const std::string& module) {
    return xm_read_file(xm_corpus_dir() + "/" + module + ".xm");
}

// Test names may hold only letters, digits and underscores.
inline std::string xm_corpus_test_name(const std::string& module) {
    std::string name = module;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}
