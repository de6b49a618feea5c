// Finds and opens the GTK module, relative to the program's own file, so
// that a build tree and an installed tree both work wherever they lie.
#include "gtk_module.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder holding the running program, without a final slash; empty
// when the system does not say.
std::string program_folder()
{
    std::vector<char> path(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    const std::string whole(path.data(), static_cast<std::size_t>(length));
    return whole.substr(0, whole.rfind('/'));
}

// Where the module may be: beside the program as the build leaves it, then
// where `cmake --install` and the Debian package put it.
std::vector<std::string> module_places(const std::string& folder)
{
    return {folder + "/" + GTK_MODULE_FILE, folder + "/../lib/albinate/" + GTK_MODULE_FILE};
}

const GtkModule* open_module(const std::string& path, std::string& problem)
{
    // Never closed: GTK keeps threads and handlers of its own for the life
    // of the process.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        problem = std::string{"no se pudo cargar el módulo de los diálogos GTK: "} + dlerror();
        return nullptr;
    }
    const auto entry = reinterpret_cast<GtkModuleEntry>(dlsym(handle, GTK_MODULE_ENTRY));
    if (entry == nullptr) {
        problem = "el módulo de los diálogos GTK " + path + " no tiene la función " +
                  GTK_MODULE_ENTRY;
        return nullptr;
    }
    const GtkModule* module = entry();
    if (module == nullptr || module->interface != GTK_MODULE_INTERFACE) {
        problem = "el módulo de los diálogos GTK " + path +
                  " es de otra versión de albinate";
        return nullptr;
    }
    return module;
}

}  // namespace

const GtkModule* load_gtk_module(std::string& problem)
{
    const std::string folder = program_folder();
    if (folder.empty()) {
        problem = "no se sabe dónde está el programa, y con él el módulo de los diálogos GTK";
        return nullptr;
    }
    const std::vector<std::string> places = module_places(folder);
    for (const std::string& place : places) {
        if (access(place.c_str(), F_OK) == 0) {
            return open_module(place, problem);
        }
    }
    problem = std::string{"falta el módulo de los diálogos GTK: no hay "} + GTK_MODULE_FILE +
              " en " + folder + " ni en " + folder + "/../lib/albinate";
    return nullptr;
}
