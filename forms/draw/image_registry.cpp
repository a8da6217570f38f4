#include "forms/draw/image_registry.h"

#include <map>

namespace vcl {
namespace {

// Never destroyed: lists that live until the process ends may leave the
// registry during exit.
std::map<std::string, ImageList*>& registry() {
    static auto* lists = new std::map<std::string, ImageList*>;
    return *lists;
}

}  // namespace

void registerImageList(const std::string& name, ImageList* list) {
    registry()[name] = list;
}

ImageList* findImageList(const std::string& name) {
    std::size_t dot = name.find('.');
    auto it = registry().find(dot == std::string::npos ? name : name.substr(dot + 1));
    return it == registry().end() ? nullptr : it->second;
}

void unregisterImageList(const ImageList* list) {
    auto& lists = registry();
    for (auto it = lists.begin(); it != lists.end();) {
        if (it->second == list) {
            it = lists.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vcl
