// content.cpp -- looks up the resources that the build assembled in
#include "content/content.h"

#include <cstring>

#include "content/issue_shape.h"

// From the generated resources.cpp: the table, and where each resource ends.
extern ContentResource content_resources[];
extern const int content_resource_count;
extern const unsigned char* const content_resource_ends[];

namespace {

// The assembler knows where each resource ends, not its size as a constant,
// so the sizes are filled in once, on first use (thread-safe static init).
const ContentResource* content_table() {
    static const bool sized = [] {
        for (int i = 0; i < content_resource_count; ++i)
            content_resources[i].size =
                static_cast<std::size_t>(content_resource_ends[i] - content_resources[i].data);
        return true;
    }();
    (void)sized;
    return content_resources;
}

}  // namespace

const ContentResource* content_find(const char* name) {
    if (name == nullptr) return nullptr;
    const ContentResource* table = content_table();
    for (int i = 0; i < content_resource_count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

int content_count() { return content_resource_count; }

const ContentResource* content_at(int i) {
    if (i < 0 || i >= content_resource_count) return nullptr;
    return &content_table()[i];
}

const IssueShape& content_issue_shape() {
    static const IssueShape shape = [] {
        IssueShape read;
        std::string error;
        const ContentResource* resource = content_find("issue");
        if (resource == nullptr ||
            !issue_shape_read({reinterpret_cast<const char*>(resource->data), resource->size}, read, error))
            return IssueShape{};
        return read;
    }();
    return shape;
}
