// A headless stand-in for the program, for tests that need whole processes:
// the address book on the working directory's real "Daten.dat", driven from
// the command line instead of the windows. Every line it writes goes out at
// once, so a parent that kills it knows how far it got.
//
//   book_driver hold      waits for a byte on stdin, starts, writes "ok" or
//                         the error box's text; when the start failed, tries
//                         a "Neu" and writes its error box too; then waits for
//                         stdin to close
//   book_driver run SEED  starts, then gives the commands of the generator
//                         with this seed (after its initial file), writing
//                         one line after each, until killed

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/BookModel.h"
#include "support/BookSession.h"
#include "support/TempDirectory.h"

namespace {

void Say(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::exit(3);
}

// The text of the error box: the message and a full stop.
std::string ErrorBox(const StoreError& error) { return std::string(error.what()) + "."; }

int Hold() {
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1) return 2;
    TBookSession session(TFileServices::System());
    try {
        session.Restart();
        Say("ok");
    } catch (const StoreError& error) {
        Say(ErrorBox(error));
        TCommand add{};
        add.Kind = TCommandKind::New;
        add.Confirm = true;
        add.Texts = {"Zweite Kopie", "", "", "", ""};
        try {
            session.Run(add);
            Say("ok");
        } catch (const StoreError& again) {
            Say(ErrorBox(again));
        }
    }
    while (::read(STDIN_FILENO, &go, 1) > 0) {
    }
    return 0;
}

int Run(uint32_t seed) {
    TCommandGenerator generator(seed);
    generator.InitialFile();
    TBookModel model = ModelOfFile(ReadFileBytes("Daten.dat"));
    TBookSession session(TFileServices::System());
    session.Restart();
    for (;;) {
        const TCommand command = generator.Next(model, model.Window());
        session.Run(command);
        model.Apply(command);
        Say("done");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0) return Hold();
    if (argc == 3 && std::strcmp(argv[1], "run") == 0)
        return Run(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    return 2;
}
