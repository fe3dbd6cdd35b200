// The language a document is read as and the country whose rules a data
// sheet is held to: options of a conversion that several rooms act on.
#pragma once

namespace vormell {

enum class SourceLanguage { Japanese, English, SimplifiedChinese, TraditionalChinese, Auto };
enum class TargetCountry { Japan, China, Taiwan, Korea, Unset };

}  // namespace vormell
