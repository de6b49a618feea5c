// The Linux program starts here: it reads its options, GNU style, and hands
// the logs it was given to the same entry point as Windows, through the
// argument list Windows keeps for it (__argc, __argv). The entry point reads
// ALL_RESETS_OPTION there as Windows passes it; a log of that very name is
// passed as "./--all-resets", so that it stays a log.
#include "platform/platform.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int __argc = 0;
char** __argv = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace {

constexpr int USAGE_ERROR = 2;
constexpr char ALL_RESETS_OPTION[] = "--all-resets";

constexpr char HELP_TEXT[] =
    "Uso: albinate [OPCIÓN]... [LOG]...\n"
    "Prepara un log coloreado para subirlo: escribe una copia en la que cada\n"
    "línea empieza en blanco (ESC[37m), cada ESC[0m va seguido de ESC[37m y\n"
    "cada línea acaba en CR LF. Todo lo demás pasa tal cual.\n"
    "\n"
    "Sin LOG, pregunta qué log convertir. Cada LOG nombrado se convierte sin\n"
    "esa pregunta, uno tras otro: albinate propone como destino la ruta del log\n"
    "hasta su primer punto seguida de \" (albinated).txt\", pregunta dónde\n"
    "guardar la copia y avisa cuando está lista.\n"
    "\n"
    "      --all-resets  devuelve el blanco tras cualquier secuencia que deje el\n"
    "                    color del texto en el predeterminado (ESC[m, ESC[00m,\n"
    "                    ESC[39m, ESC[0;1m...), no solo tras ESC[0m\n"
    "      --help        muestra esta ayuda y termina\n"
    "      --version     muestra la versión y termina\n"
    "      --            lo que sigue son LOG, aunque empiecen por '-'\n"
    "\n"
    "Cada cambio hecho en una línea queda en la traza, que va a la salida de\n"
    "errores estándar salvo si esta es un terminal; redirígela para guardarla\n"
    "(2>traza.txt).\n"
    "\n"
    "Estado de salida:\n"
    "  0  los logs se convirtieron, o se canceló\n"
    "  1  algún log no se pudo abrir o su copia no se pudo guardar\n"
    "  2  opción no válida\n";

// Files opened later must not take the place of a missing standard stream:
// the trace would then be written into the converted log.
void keep_standard_streams_taken()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

// Prints the answer to --help or --version. A text that did not reach its
// reader is a failure, as a full disk or a closed pipe would make it.
int print(const std::string& text)
{
    std::cout << text << std::flush;
    if (std::cout) {
        return 0;
    }
    std::cerr << "albinate: no se pudo escribir: " << std::strerror(errno) << "\n";
    return 1;
}

// A log that the entry point would take for the option.
char* as_log(char* name)
{
    static char renamed[] = "./--all-resets";
    return std::strcmp(name, ALL_RESETS_OPTION) == 0 ? renamed : name;
}

// Sorts the arguments into options and logs: options may stand anywhere, and
// "--" makes everything after it a log. Returns -1 when the logs are to be
// converted, or the exit status when an option has ended the run.
int read_arguments(int argc, char** argv, std::vector<char*>& logs)
{
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            logs.push_back(as_log(argv[i]));
        } else if (argument == ALL_RESETS_OPTION) {
            logs.push_back(argv[i]);  // read again by the entry point
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            return print(HELP_TEXT);
        } else if (argument == "--version") {
            return print(std::string{"albinate "} + ALBINATE_VERSION + "\n");
        } else {
            std::cerr << "albinate: opción no válida '" << argument
                      << "'; prueba 'albinate --help' para más información\n";
            return USAGE_ERROR;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_standard_streams_taken();
    // The system's reasons for a failure in the user's language and encoding.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    std::vector<char*> arguments{argc > 0 ? argv[0] : nullptr};
    const int status = read_arguments(argc, argv, arguments);
    if (status >= 0) {
        return status;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a vanished reader is a write error, not a crash
    __argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    __argv = arguments.data();
    char no_command_line[] = "";
    return WinMain(nullptr, nullptr, no_command_line, 0);
}
