// fake_encoder.exe: a scripted stand-in for the encoder, for tests that need a child
// process to print, wait, fail or hang on demand.
//
// Started as   fake_encoder.exe -y -i <script> <other arguments>   (the script is the
// argument after -i) or   fake_encoder.exe <script>.   Without arguments it runs the script named
// by the environment variable FAKE_ENCODER_SCRIPT (so that it can stand in for a helper program
// started without arguments), or else prints its own command line. The script has one command per
// line:
//   out <text>     write text to stdout in one write (escapes \n \r \t \\; no newline added)
//   err <text>     the same to stderr
//   flush          wait until the reader of stdout has taken everything written so far, so
//                  that the next write arrives in a read of its own however busy the machine
//   sleep <ms>
//   exit <code>    end now with that exit code (the end of the script ends with 0)
//   hang           sleep until killed
//   echo-stdin     copy stdin to stdout until stdin ends
//   startupinfo    print the STARTUPINFO this process got
//   title          print the startup information's title and "\n"
//   env <NAME>     print the variable's value and "\n" ("<unset>" when missing)
//   cwd            print the current directory and "\n"
//   touch <path>   create or truncate a file
//   wait-for <path>  wait until a file of that name exists
//   cmdline        print the command line this process got and "\n"
//   crash          end by an access violation, its code the exit code (no debugger, no box)
//   output <text>  create or truncate the output file (the last argument, as the encoder's) and
//                  write text to it (escapes as for out)
// A missing script ends with exit code 98, an unknown command with 99, an output file that cannot
// be written with 97.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string outputFile;  // the last argument: where an encoder writes

void WriteAll(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    DWORD done = 0;
    if (h && h != INVALID_HANDLE_VALUE && !text.empty())
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

void Out(const std::string& text) { WriteAll(STD_OUTPUT_HANDLE, text); }

std::string Decode(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 't': result += '\t'; break;
        case '\\': result += '\\'; break;
        default: result += '\\'; result += text[i]; break;
        }
    }
    return result;
}

std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

bool ReadScript(const char* path, std::vector<std::string>& lines) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

void EchoStdin() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        Out(std::string(buffer, got));
}

// As Windows ends a crashed program when no debugger takes it: the exception code is the exit code.
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// Runs one line; returns false for an unknown command.
bool Run(const std::string& line) {
    const size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);

    if (command.empty()) return true;
    if (command == "out") {
        Out(Decode(arg));
    } else if (command == "err") {
        WriteAll(STD_ERROR_HANDLE, Decode(arg));
    } else if (command == "flush") {
        // On a pipe this returns once the other end has read all of it (Wine as Windows).
        FlushFileBuffers(GetStdHandle(STD_OUTPUT_HANDLE));
    } else if (command == "sleep") {
        Sleep(std::strtoul(arg.c_str(), nullptr, 0));
    } else if (command == "exit") {
        ExitProcess(std::strtoul(arg.c_str(), nullptr, 0));
    } else if (command == "hang") {
        for (;;) Sleep(INFINITE);
    } else if (command == "echo-stdin") {
        EchoStdin();
    } else if (command == "startupinfo") {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        GetStartupInfoA(&si);
        Out(Printf("flags=0x%X show=%u x=%u y=%u w=%u h=%u cols=%u rows=%u fill=0x%X\n",
                   static_cast<unsigned>(si.dwFlags), static_cast<unsigned>(si.wShowWindow),
                   static_cast<unsigned>(si.dwX), static_cast<unsigned>(si.dwY),
                   static_cast<unsigned>(si.dwXSize), static_cast<unsigned>(si.dwYSize),
                   static_cast<unsigned>(si.dwXCountChars),
                   static_cast<unsigned>(si.dwYCountChars),
                   static_cast<unsigned>(si.dwFillAttribute)));
    } else if (command == "title") {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        GetStartupInfoA(&si);
        Out(std::string(si.lpTitle ? si.lpTitle : "") + "\n");
    } else if (command == "env") {
        char value[32768];
        const DWORD n = GetEnvironmentVariableA(arg.c_str(), value, sizeof value);
        Out((n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::string("<unset>")
                                                                : std::string(value, n)) +
            "\n");
    } else if (command == "cwd") {
        char dir[MAX_PATH * 4];
        const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
        Out(std::string(dir, n) + "\n");
    } else if (command == "output") {
        HANDLE h = CreateFileA(outputFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            WriteAll(STD_ERROR_HANDLE, "fake_encoder: cannot write " + outputFile + "\n");
            ExitProcess(97);
        }
        const std::string text = Decode(arg);
        DWORD done = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
        CloseHandle(h);
    } else if (command == "touch") {
        HANDLE h = CreateFileA(arg.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } else if (command == "wait-for") {
        while (GetFileAttributesA(arg.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    } else if (command == "cmdline") {
        Out(std::string(GetCommandLineA()) + "\n");
    } else if (command == "crash") {
        SetUnhandledExceptionFilter(EndWithExceptionCode);
        *static_cast<volatile int*>(nullptr) = 0;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* script = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-i") script = argv[i + 1];
    if (!script && argc == 2) script = argv[1];
    char fromEnvironment[MAX_PATH * 4] = "";
    if (!script && argc == 1 && GetEnvironmentVariableA("FAKE_ENCODER_SCRIPT", fromEnvironment, sizeof fromEnvironment))
        script = fromEnvironment;
    if (argc > 1) outputFile = argv[argc - 1];
    if (!script) {
        Out(std::string(GetCommandLineA()) + "\n");
        return 0;
    }

    std::vector<std::string> lines;
    if (!ReadScript(script, lines)) {
        WriteAll(STD_ERROR_HANDLE, std::string("fake_encoder: cannot read ") + script + "\n");
        return 98;
    }
    for (const std::string& line : lines) {
        if (!Run(line)) {
            WriteAll(STD_ERROR_HANDLE, "fake_encoder: unknown command: " + line + "\n");
            return 99;
        }
    }
    return 0;
}
