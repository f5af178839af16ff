#include "servers/topic_strings.h"

#include "platform/automation.h"
#include "quotes/value_conversion.h"

namespace tickora::servers {

std::vector<std::string> topicStrings(SAFEARRAY* strings, bool dropMktWatch) {
    std::vector<std::string> texts;
    LONG lower = 0;
    LONG upper = -1;
    if (!strings || FAILED(SafeArrayGetLBound(strings, 1, &lower)) || FAILED(SafeArrayGetUBound(strings, 1, &upper))) {
        return texts;
    }
    for (LONG i = lower; i <= upper; ++i) {
        platform::OwnedVariant element;
        SafeArrayGetElement(strings, &i, &element);
        texts.push_back(toText(element.get()));
    }
    if (dropMktWatch && !texts.empty() && texts.front() == "MktWatch") texts.erase(texts.begin());
    return texts;
}

}  // namespace tickora::servers
