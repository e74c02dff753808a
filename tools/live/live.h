// live.h -- the editor's live preview: the text built again from
// content/ whenever a source is saved, while the reader runs
//
// Every few frames live_poll looks at the modification times of the sources
// the page build reads (content/pages/*.txt, content/issue.txt and
// content/art/logo-designs.txt). When one changed it builds the issue in
// memory, as the build's own step does, and on success hands the ten pages
// and the ticker to the viewer, keeping the page and the line in view; when
// the build fails the reader keeps the last good text and the ticker runs
// the faults in red until a save mends them. Nothing is written to content/
// or to the build tree.
#pragma once

#include <map>
#include <string>

struct LiveRecord {
    std::string content_dir;                 // holds pages/, issue.txt and art/
    std::map<std::string, long long> saved;  // each source's modification time, ns since 1970
    bool faulty = false;                     // the last build failed; the ticker shows why
    int lines[11] = {};                      // the top line each page was left at, 1..10
    long long last_save = 0;                 // the newest modification time the last build read
    double build_seconds = 0.0;              // how long the last build took
};
extern LiveRecord Live;

// Takes the sources' times and builds the issue once, showing it on the page
// and line the viewer stands at. False, with the reason, when the folder
// holds no pages/ folder.
bool live_start(const std::string& content_dir, std::string& problem);
// The page whose source was saved last (pageNN.txt), 1 when there is none.
int live_newest_page(const std::string& content_dir);
// Builds and shows the issue when a source changed since the last look; true
// when it did, with the lines for the terminal in `report` (the build's
// faults in full, or what was shown).
bool live_poll(std::string& report);
// Now, as the sources' times count (ns since 1970).
long long live_now();
void live_reset();
