#include "platform/files.h"

namespace vardex {
namespace {

class FileRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vardex files"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::NotRegularFile:
                return "not a regular file";
            case FileRefusal::LinkToAnotherUsersFile:
                return "a link to a file of another user";
        }
        return "refused";
    }
};

}  // namespace

std::error_code make_error_code(FileRefusal refusal) {
    static const FileRefusalCategory category;
    return std::error_code(static_cast<int>(refusal), category);
}

}  // namespace vardex
