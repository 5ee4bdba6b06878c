// The files the host's HTTP endpoint serves, built into the demo (demo/link/web/embed.cmake
// writes their contents at build time): the browser receiver's page and the receiver module.
#pragma once

#include <string_view>

namespace vsn::demo {

struct WebAsset {
    std::string_view content;
    const char* contentType;
};

// The file at a request's target ("/", "/index.html", "/vexa-sensor-receiver.mjs"), or null.
const WebAsset* FindWebAsset(std::string_view target);

}  // namespace vsn::demo
