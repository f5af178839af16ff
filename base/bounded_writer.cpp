#include "base/bounded_writer.h"

#include "base/text.h"

namespace tickora::bounded_writer_detail {

std::string droppedLine(const BoundedWriterOptions& options, std::uint64_t items, std::uint64_t batches) {
    const bool inBatches = !options.droppedBatches.empty();
    return (Text(options.output) << " behind - " << (inBatches ? batches : items) << " "
                                 << (inBatches ? options.droppedBatches : options.items) << " dropped")
        .str();
}

std::string waitingLine(const BoundedWriterOptions& options, std::uint64_t items) {
    return (Text(options.output) << " behind - " << items << " " << options.items << " waiting").str();
}

std::string notWrittenLine(const BoundedWriterOptions& options, std::uint64_t items) {
    return (Text(options.output) << " - " << items << " " << options.items << " not written at the stop").str();
}

}  // namespace tickora::bounded_writer_detail
