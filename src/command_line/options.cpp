#include "options.h"

#include <cstddef>
#include <optional>

const char HELP_TEXT[] =
    "Uso: albinate [OPCIÓN]... [LOG]...\n"
    "  o:  albinate -o DESTINO LOG\n"
    "  o:  albinate --batch [-n] [--to CARPETA] LOG...\n"
    "  o:  ORDEN | albinate - [-o DESTINO]\n"
    "Prepara un log coloreado para subirlo: escribe una copia en la que cada\n"
    "línea empieza en blanco (ESC[37m), cada ESC[0m va seguido de ESC[37m y\n"
    "cada línea acaba en CR LF. Todo lo demás pasa tal cual.\n"
    "\n"
    "Sin LOG, pregunta qué log convertir. Cada LOG nombrado se convierte sin\n"
    "esa pregunta, uno tras otro: albinate propone como destino la ruta del log\n"
    "hasta su primer punto seguida de \" (albinated).txt\", pregunta dónde\n"
    "guardar la copia y avisa cuando está lista.\n"
    "\n"
    "Sin preguntas ni avisos, para scripts:\n"
    "  -o, --output=DESTINO  convierte el único LOG en DESTINO, que se\n"
    "                        reemplaza si existe; '-' es la salida estándar\n"
    "  -b, --batch           convierte cada LOG en una copia junto a él: su\n"
    "                        nombre de archivo hasta el primer punto (sin\n"
    "                        contar uno inicial) y \" (albinated).txt\"; la\n"
    "                        copia que ya hubiera se reemplaza, salvo si la\n"
    "                        ha escrito otro LOG de la orden\n"
    "  -n, --no-clobber      con --batch, salta el log cuya copia ya existe\n"
    "  -t, --to=CARPETA      con --batch, deja las copias en CARPETA, que se\n"
    "                        crea si falta\n"
    "  -v, --verbose         una línea por log: origen, destino, bytes leídos,\n"
    "                        líneas y resets seguidos de blanco\n"
    "  LOG '-'               lee el log de la entrada estándar; sin -o, la\n"
    "                        copia va a la salida estándar\n"
    "Los errores van a la salida de errores estándar, una línea por log.\n"
    "\n"
    "En todos los modos:\n"
    "      --all-resets     devuelve el blanco tras cualquier secuencia que deje\n"
    "                       el color del texto en el predeterminado (ESC[m,\n"
    "                       ESC[00m, ESC[39m, ESC[0;1m...), no solo tras ESC[0m\n"
    "      --trace[=ARCHIVO]\n"
    "                       escribe la traza en ARCHIVO, que no puede ser un\n"
    "                       LOG ni el destino; sin ARCHIVO, o con '-', en la\n"
    "                       salida de errores estándar\n"
    "      --help           muestra esta ayuda y termina\n"
    "      --version        muestra la versión y termina\n"
    "      --               lo que sigue son LOG, aunque empiecen por '-';\n"
    "                       ahí '-' es un archivo llamado así\n"
    "\n"
    "Cada cambio hecho en una línea queda en la traza. Con las preguntas, va\n"
    "a la salida de errores estándar salvo si esta es un terminal o un socket\n"
    "(el registro de una sesión de escritorio); redirígela para guardarla\n"
    "(2>traza.txt). Sin preguntas, solo hay traza con --trace.\n"
    "\n"
    "Ejemplos:\n"
    "  # un bucle de la shell, con las copias en subir/\n"
    "  mkdir -p subir\n"
    "  for f in logs/*.log; do albinate -o \"subir/$(basename \"$f\" .log).txt\" \"$f\"; done\n"
    "  # todos en un solo proceso, con los nombres propuestos, en subir/, sin\n"
    "  # tocar las copias que ya existan\n"
    "  albinate --batch --no-clobber --to subir logs/*.log\n"
    "  # una tubería: cada línea sale en cuanto llega\n"
    "  tail -f app.log | albinate - | subidor\n"
    "  # un paso de un trabajo de CI: falla si el log no se pudo convertir\n"
    "  make test 2>&1 | tee build.log; albinate -v -o build-subir.txt build.log\n"
    "\n"
    "Estado de salida:\n"
    "  0  los logs se convirtieron, o se canceló\n"
    "  1  algún log no se pudo abrir o su copia no se pudo guardar, o no había\n"
    "     nadie a quien preguntar (la entrada estándar, que no es un terminal,\n"
    "     terminó antes de la primera respuesta)\n"
    "  2  uso incorrecto (opción no válida u opciones incompatibles); no se\n"
    "     toca ningún log\n";

namespace {

// The command line as read so far, before its parts are checked together.
struct Reading {
    Options options;
    bool batch = false;
    std::optional<std::string> output;
    std::optional<std::string> folder;
    std::optional<std::string> trace;
    int inputs = 0;  // how many times "-" named standard input
};

// An option that stands alone and turns something on. Adding one is a line
// in SWITCHES.
struct Switch {
    const char* long_name;
    char short_name;  // 0: none
    bool& (*field)(Reading&);
};

const Switch SWITCHES[] = {
    {"batch", 'b', [](Reading& r) -> bool& { return r.batch; }},
    {"no-clobber", 'n', [](Reading& r) -> bool& { return r.options.no_clobber; }},
    {"verbose", 'v', [](Reading& r) -> bool& { return r.options.verbose; }},
    {"all-resets", 0, [](Reading& r) -> bool& { return r.options.convert.all_resets; }},
    {"help", 0, [](Reading& r) -> bool& { return r.options.help; }},
    {"version", 0, [](Reading& r) -> bool& { return r.options.version; }},
};

// An option that takes a value: "--name=VALUE", "--name VALUE", "-xVALUE"
// or "-x VALUE". One whose value may be left out takes it only after "=",
// as GNU tools do, so that the next word is never mistaken for it: a bare
// "--name" stands for `bare`.
struct Valued {
    const char* long_name;
    char short_name;
    std::optional<std::string> Reading::*field;
    const char* bare = nullptr;  // null: the value is required
};

const Valued VALUED[] = {
    {"output", 'o', &Reading::output},
    {"to", 't', &Reading::folder},
    {"trace", 0, &Reading::trace, STANDARD_STREAM},
};

// The option of `table` named `short_name`, or `long_name` when there is no
// short name; null when there is none.
template <typename Option, std::size_t N>
const Option* find_option(const Option (&table)[N], const std::string& long_name, char short_name)
{
    for (const Option& option : table) {
        if ((short_name != 0 && option.short_name == short_name) ||
            (short_name == 0 && long_name == option.long_name)) {
            return &option;
        }
    }
    return nullptr;
}

const Switch* find_switch(const std::string& long_name, char short_name)
{
    return find_option(SWITCHES, long_name, short_name);
}

const Valued* find_valued(const std::string& long_name, char short_name)
{
    return find_option(VALUED, long_name, short_name);
}

// The arguments being walked: `next` is the one being read, and an option
// that takes the argument after it as its value moves `next` on to it.
struct Arguments {
    int argc;
    const char* const* argv;
    int next;
};

void add_log(Reading& reading, const std::string& name, bool is_input)
{
    reading.options.logs.push_back(name);
    reading.inputs += is_input ? 1 : 0;
}

std::string store(Reading& reading, const Valued& option, const std::string& value)
{
    std::optional<std::string>& field = reading.*option.field;
    const std::string name = std::string{"--"} + option.long_name;
    if (field) {
        return "la opción '" + name + "' se ha dado más de una vez";
    }
    if (value.empty()) {
        return "el argumento de '" + name + "' no puede estar vacío";
    }
    field = value;
    return {};
}

// The value is the next argument: "--name VALUE" or "-x VALUE".
std::string store_next(Arguments& arguments, Reading& reading, const Valued& option)
{
    if (arguments.next + 1 >= arguments.argc) {
        return std::string{"la opción '--"} + option.long_name + "' necesita un argumento";
    }
    return store(reading, option, arguments.argv[++arguments.next]);
}

// "--name" or "--name=value".
std::string read_long(Arguments& arguments, Reading& reading, const std::string& text)
{
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    if (const Switch* option = find_switch(name, 0)) {
        if (equals != std::string::npos) {
            return "la opción '--" + name + "' no admite argumento";
        }
        option->field(reading) = true;
        return {};
    }
    const Valued* option = find_valued(name, 0);
    if (option == nullptr) {
        return "opción no válida '--" + name + "'";
    }
    if (equals != std::string::npos) {
        return store(reading, *option, text.substr(equals + 1));
    }
    if (option->bare != nullptr) {
        return store(reading, *option, option->bare);
    }
    return store_next(arguments, reading, *option);
}

// "-x", a cluster of switches such as "-bnv", or "-oVALUE".
std::string read_short(Arguments& arguments, Reading& reading, const std::string& text)
{
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (const Switch* option = find_switch({}, text[at])) {
            option->field(reading) = true;
            continue;
        }
        const Valued* option = find_valued({}, text[at]);
        if (option == nullptr) {
            return std::string{"opción no válida '-"} + text[at] + "'";
        }
        if (at + 1 < text.size()) {
            return store(reading, *option, text.substr(at + 1));
        }
        return store_next(arguments, reading, *option);
    }
    return {};
}

// Walks the arguments; the first wrong one ends the walk with its error.
std::string read_all(int argc, const char* const* argv, Reading& reading)
{
    Arguments arguments{argc, argv, 1};
    bool options_ended = false;
    for (; arguments.next < argc; ++arguments.next) {
        const std::string argument = argv[arguments.next];
        std::string error;
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            add_log(reading, argument, !options_ended && argument == STANDARD_STREAM);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument.compare(0, 2, "--") == 0) {
            error = read_long(arguments, reading, argument.substr(2));
        } else {
            error = read_short(arguments, reading, argument);
        }
        if (!error.empty() || reading.options.help || reading.options.version) {
            return error;
        }
    }
    return {};
}

std::string check_batch(const Reading& reading)
{
    if (reading.output) {
        return "'--batch' y '--output' no pueden ir juntas";
    }
    if (reading.inputs > 0) {
        return "'--batch' no admite '-' (la entrada estándar) como LOG";
    }
    if (reading.options.logs.empty()) {
        return "'--batch' necesita al menos un LOG";
    }
    return {};
}

// Everything but --batch: -o or "-" take one log; without them, the dialogs.
std::string check_single(const Reading& reading)
{
    if (reading.folder || reading.options.no_clobber) {
        return "'--to' y '--no-clobber' solo valen con '--batch'";
    }
    const std::size_t logs = reading.options.logs.size();
    if (reading.output && logs != 1) {
        return logs == 0 ? "'--output' necesita un LOG" : "'--output' admite un solo LOG";
    }
    if (reading.inputs > 0 && logs != 1) {
        return "'-' (la entrada estándar) no puede ir con otros LOG";
    }
    if (!reading.output && reading.inputs == 0 && reading.options.verbose) {
        return "'--verbose' solo vale con '--output', '--batch' o '-'";
    }
    return {};
}

// Checks the parts against each other and settles the mode.
std::string settle(Reading& reading)
{
    Options& options = reading.options;
    const std::string error = reading.batch ? check_batch(reading) : check_single(reading);
    if (!error.empty()) {
        return error;
    }
    options.log_is_input = reading.inputs > 0;
    options.output = reading.output.value_or(options.log_is_input ? STANDARD_STREAM : "");
    options.folder = reading.folder.value_or("");
    options.trace_given = reading.trace.has_value();
    options.trace = reading.trace.value_or("");
    if (reading.batch) {
        options.mode = Mode::batch;
    } else if (!options.output.empty()) {
        options.mode = Mode::output;
    }
    return {};
}

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv)
{
    Reading reading;
    std::string error = read_all(argc, argv, reading);
    if (error.empty() && !reading.options.help && !reading.options.version) {
        error = settle(reading);
    }
    return ParsedOptions{reading.options, error};
}
