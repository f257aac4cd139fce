#pragma once
#include <cstdint>
#include <streambuf>
#include <vector>

#include "container/rollback_journal.h"

namespace ov {

// Reads a file as its journal says it was before an interrupted save: the journal's old bytes
// in place of the file's, and the file's old length. The box walker reads a file this way when
// it finds a journal but cannot write the file to put the old bytes back (a read-only file).
// Reading only; the descriptor stays the caller's.
class JournalOverlayBuffer : public std::streambuf {
public:
    JournalOverlayBuffer(int fd, RollbackJournal journal);
    std::uint64_t length() const { return journal_.fileLength; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    std::uint64_t position() const;

    int fd_;
    RollbackJournal journal_;
    std::vector<char> buffer_;
    std::uint64_t bufferStart_ = 0;  // file position of eback()
};

}  // namespace ov
