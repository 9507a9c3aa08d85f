// libFuzzer target: the backup decoder (store/backup.h) on arbitrary bytes. It must answer
// with a message or with content, never crash, and what it decodes must encode and decode
// back to itself. Arbitrary content must survive the round trip through the format too.

#include "store/backup.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QByteArray content;
    QString error;
    if (store::decodeBackup(input, &content, &error)) {
        QByteArray again, decoded;
        if (!store::encodeBackup(content, &again, &error) ||
            !store::decodeBackup(again, &decoded, &error) || decoded != content)
            std::abort();
    } else if (error.isEmpty()) {
        std::abort(); // a refusal always says why
    }
    QByteArray encoded, decoded;
    if (!store::encodeBackup(input, &encoded, &error) ||
        !store::decodeBackup(encoded, &decoded, &error) || decoded != input)
        std::abort();
    return 0;
}
