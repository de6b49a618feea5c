#include "options.h"

#include "shown_names.h"

#include <getopt.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
    "                        líneas y resets seguidos de blanco; con\n"
    "                        --collapse, también las líneas plegadas y los\n"
    "                        bytes ahorrados\n"
    "  LOG '-'               lee el log de la entrada estándar; sin -o, la\n"
    "                        copia va a la salida estándar\n"
    "Los errores van a la salida de errores estándar, una línea por log.\n"
    "\n"
    "En todos los modos:\n"
    "      --all-resets     devuelve el blanco tras cualquier secuencia que deje\n"
    "                       el color del texto en el predeterminado (ESC[m,\n"
    "                       ESC[00m, ESC[39m, ESC[0;1m...), no solo tras ESC[0m\n"
    "      --collapse       de cada línea que se redibuja (una barra de progreso\n"
    "                       con CR, BS, ESC[K, ESC[nG, ESC[nC o ESC[nD, o varias\n"
    "                       que suben el cursor con ESC[nA, ESC[nF o ESC 7 y\n"
    "                       ESC 8), deja solo lo que un terminal muestra al\n"
    "                       final, con sus colores; las demás líneas no cambian\n"
    "      --trace[=ARCHIVO]\n"
    "                       escribe la traza en ARCHIVO, que no puede ser un\n"
    "                       LOG ni el destino; sin ARCHIVO, o con '-', en la\n"
    "                       salida de errores estándar\n"
    "      --help           muestra esta ayuda y termina\n"
    "      --version        muestra la versión y termina\n"
    "      --               lo que sigue son LOG, aunque empiecen por '-';\n"
    "                       ahí '-' es un archivo llamado así\n"
    "Una opción larga vale abreviada si no hay duda: --out=DESTINO, --verb.\n"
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
// Each option given keeps the name it was typed as ("-n", "--no-clobber"),
// so that an error names what the user wrote.
struct Reading {
    Options options;
    std::string batch;       // the names typed; empty when not given
    std::string no_clobber;
    std::string verbose;
    std::string output_name;
    std::string folder_name;
    std::optional<std::string> output;
    std::optional<std::string> folder;
    std::optional<std::string> trace;
    int inputs = 0;  // how many times "-" named standard input
};

// getopt_long's codes for the options without a short name.
enum : int { ALL_RESETS = 256, COLLAPSE, TRACE, HELP, VERSION };

// A value may follow "--name=" or come as the next word, except for
// --trace, whose value may be left out and so is taken only after "=",
// so that the next word is never mistaken for it.
const option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, 'o'},
    {"batch", no_argument, nullptr, 'b'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"to", required_argument, nullptr, 't'},
    {"verbose", no_argument, nullptr, 'v'},
    {"all-resets", no_argument, nullptr, ALL_RESETS},
    {"collapse", no_argument, nullptr, COLLAPSE},
    {"trace", optional_argument, nullptr, TRACE},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {nullptr, 0, nullptr, 0},
};

// The leading "-" hands back each log in its place, as code 1, so that "-"
// before "--" (standard input) can be told from "-" after it (a file), and
// options after a log still count even under POSIXLY_CORRECT; the ":"
// reports a missing value apart from an unknown option.
const char SHORT_OPTIONS[] = "-:o:bnt:v";

// The long options whose name starts with `typed`; the one named exactly,
// when there is one, alone.
std::vector<const option*> long_matches(const std::string& typed)
{
    std::vector<const option*> found;
    for (const option* entry = LONG_OPTIONS; entry->name != nullptr; ++entry) {
        if (typed == entry->name) {
            return {entry};
        }
        if (std::string{entry->name}.compare(0, typed.size(), typed) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

// How the option read from `word` is named in messages: "-x" for a short
// one, the full long name for a long one, even when typed shortened.
std::string typed_name(const std::string& word, int code)
{
    if (word.compare(0, 2, "--") != 0) {
        return std::string{"-"} + static_cast<char>(code);
    }
    for (const option* entry = LONG_OPTIONS; entry->name != nullptr; ++entry) {
        if (entry->val == code) {
            return std::string{"--"} + entry->name;
        }
    }
    return word;
}

// Why getopt_long refused the long option in `word` ("--name" or
// "--name=value").
std::string long_option_error(const std::string& word)
{
    const std::size_t equals = word.find('=');
    const std::string typed = word.substr(2, equals == std::string::npos ? equals : equals - 2);
    // "--=x" names no option; every name starts with nothing.
    const std::vector<const option*> found =
        typed.empty() ? std::vector<const option*>{} : long_matches(typed);
    if (found.empty()) {
        return "opción no válida " + quoted_name(typed.empty() ? word : "--" + typed);
    }
    if (found.size() > 1) {
        std::string names;
        for (const option* entry : found) {
            names += std::string{" '--"} + entry->name + "'";
        }
        return "la opción " + quoted_name("--" + typed) + " es ambigua; posibilidades:" + names;
    }
    const std::string name = std::string{"--"} + found.front()->name;
    if (equals != std::string::npos && found.front()->has_arg == no_argument) {
        return "la opción '" + name + "' no admite argumento";
    }
    return "la opción '" + name + "' necesita un argumento";
}

// Why getopt_long refused the option it was reading in `word`: `code` is
// ':' for a missing value, '?' otherwise, with the short option in `letter`.
std::string option_error(const std::string& word, int code, int letter)
{
    if (word.compare(0, 2, "--") == 0) {
        return long_option_error(word);
    }
    const std::string name = std::string{"-"} + static_cast<char>(letter);
    if (code == ':') {
        return "la opción '" + name + "' necesita un argumento";
    }
    return "opción no válida " + quoted_name(name);
}

void add_log(Reading& reading, const std::string& name, bool is_input)
{
    reading.options.logs.push_back(name);
    reading.inputs += is_input ? 1 : 0;
}

std::string store(std::optional<std::string>& field, std::string& field_name, const std::string& name,
                  const char* value)
{
    if (field) {
        return "la opción '" + name + "' se ha dado más de una vez";
    }
    if (*value == '\0') {
        return "el argumento de '" + name + "' no puede estar vacío";
    }
    field = value;
    field_name = name;
    return {};
}

// Takes in what getopt_long read: the option `code`, typed as `name`, with
// its value, if any, in `value`.
std::string take(Reading& reading, int code, const std::string& name, const char* value)
{
    std::string unused;
    switch (code) {
    case 1:
        add_log(reading, value, std::string{value} == STANDARD_STREAM);
        return {};
    case 'o':
        return store(reading.output, reading.output_name, name, value);
    case 't':
        return store(reading.folder, reading.folder_name, name, value);
    case TRACE:
        return store(reading.trace, unused, name, value != nullptr ? value : STANDARD_STREAM);
    case 'b':
        reading.batch = name;
        return {};
    case 'n':
        reading.no_clobber = name;
        return {};
    case 'v':
        reading.verbose = name;
        return {};
    case ALL_RESETS:
        reading.options.convert.all_resets = true;
        return {};
    case COLLAPSE:
        reading.options.convert.collapse = true;
        return {};
    case HELP:
        reading.options.help = true;
        return {};
    default:
        reading.options.version = true;
        return {};
    }
}

// Walks the arguments with getopt_long, its own messages off; the first
// wrong one ends the walk with its error, and so do --help and --version.
// What follows "--" is all logs, "-" there being a file of that name.
std::string read_all(std::vector<char*>& argv, Reading& reading)
{
    const int argc = static_cast<int>(argv.size()) - 1;
    opterr = 0;
    optind = 0;  // starts afresh, as a new command line
    for (;;) {
        const int word = optind > 0 ? optind : 1;
        const int code = getopt_long(argc, argv.data(), SHORT_OPTIONS, LONG_OPTIONS, nullptr);
        if (code == -1) {
            break;
        }
        const std::string typed = argv[word];
        std::string error = code == '?' || code == ':' ? option_error(typed, code, optopt)
                                                      : take(reading, code, typed_name(typed, code), optarg);
        if (!error.empty() || reading.options.help || reading.options.version) {
            return error;
        }
    }
    for (int at = optind; at < argc; ++at) {
        add_log(reading, argv[at], false);
    }
    return {};
}

std::string check_batch(const Reading& reading)
{
    if (reading.output) {
        return "'" + reading.batch + "' y '" + reading.output_name + "' no pueden ir juntas";
    }
    if (reading.inputs > 0) {
        return "'" + reading.batch + "' no admite '-' (la entrada estándar) como LOG";
    }
    if (reading.options.logs.empty()) {
        return "'" + reading.batch + "' necesita al menos un LOG";
    }
    return {};
}

// The options given of those that hold only with --batch, as typed:
// "'--to'", "'-n'" or "'--to' y '-n'".
std::string batch_only_given(const Reading& reading)
{
    std::string names;
    for (const std::string& name : {reading.folder_name, reading.no_clobber}) {
        if (!name.empty()) {
            names += (names.empty() ? "'" : " y '") + name + "'";
        }
    }
    return names;
}

// Everything but --batch: -o or "-" take one log; without them, the dialogs.
std::string check_single(const Reading& reading)
{
    if (reading.folder || !reading.no_clobber.empty()) {
        const bool both = reading.folder && !reading.no_clobber.empty();
        return batch_only_given(reading) + (both ? " solo valen" : " solo vale") + " con '--batch'";
    }
    const std::size_t logs = reading.options.logs.size();
    const std::string output = "'" + reading.output_name + "'";
    if (reading.output && logs != 1) {
        return output + (logs == 0 ? " necesita un LOG" : " admite un solo LOG");
    }
    if (reading.inputs > 0 && logs != 1) {
        return "'-' (la entrada estándar) no puede ir con otros LOG";
    }
    if (!reading.output && reading.inputs == 0 && !reading.verbose.empty()) {
        return "'" + reading.verbose + "' solo vale con '--output', '--batch' o '-'";
    }
    return {};
}

// Checks the parts against each other and settles the mode.
std::string settle(Reading& reading)
{
    Options& options = reading.options;
    const bool batch = !reading.batch.empty();
    const std::string error = batch ? check_batch(reading) : check_single(reading);
    if (!error.empty()) {
        return error;
    }
    options.log_is_input = reading.inputs > 0;
    options.output = reading.output.value_or(options.log_is_input ? STANDARD_STREAM : "");
    options.folder = reading.folder.value_or("");
    options.trace_given = reading.trace.has_value();
    options.trace = reading.trace.value_or("");
    options.no_clobber = !reading.no_clobber.empty();
    options.verbose = !reading.verbose.empty();
    if (batch) {
        options.mode = Mode::batch;
    } else if (!options.output.empty()) {
        options.mode = Mode::output;
    }
    return {};
}

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv)
{
    // getopt_long takes words it may write to: these are copies.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    Reading reading;
    std::string error = read_all(pointers, reading);
    if (error.empty() && !reading.options.help && !reading.options.version) {
        error = settle(reading);
    }
    return ParsedOptions{reading.options, error};
}
