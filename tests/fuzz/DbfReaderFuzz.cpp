// libFuzzer target: the dBASE reader on arbitrary table and memo bytes must either read the
// table or throw OutsideTableError.
#include "FuzzInput.h"
#include "platform/dbf/DbfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orv::fuzz::Input in = orv::fuzz::split(data, size);
    try {
        const orv::OutsideTable t =
            orv::DbfReader::readBytes(in.table, in.memo ? &*in.memo : nullptr, QStringLiteral("fuzz.dbf"),
                                      {in.codePage, in.expectedCodePage});
        orv::fuzz::walk(t);
    } catch (const orv::OutsideTableError&) {
    }
    return 0;
}
