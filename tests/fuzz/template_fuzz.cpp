// Fuzz entry for the template loader: any text either parses and builds a detached node tree or
// fails with TemplateError; a built tree is torn down again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Template.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unknown sprites and fonts are logged; at thousands of runs a second the log is noise.
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const engine::Template> tpl;
    try {
        tpl = engine::Template::Parse("Fuzz/Input", text);
    } catch (const engine::TemplateError&) {
        return 0;
    }
    try {
        std::unique_ptr<engine::Node> root = tpl->Build();
        volatile size_t children = root ? root->ChildCount() : 0;
        (void)children;
    } catch (const engine::TemplateError&) {
    }
    return 0;
}
