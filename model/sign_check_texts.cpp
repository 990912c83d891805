// A correction that names a finger is one sentence with the finger put in: {finger} where the
// language names it as the object of the sentence, {finger_of} where it names what the finger
// belongs to or where something goes ("the tip of ...", Korean without its particle), so every
// language reads as it is spoken whatever the finger.
#include "model/sign_check_texts.h"

#include "model/translations.h"

namespace quindle {

namespace {

// Fixed texts that signCheckText returns as they stand, so a {finger} placeholder put in here
// would be shown to the player unfilled. The columns run English, Traditional Chinese, Simplified
// Chinese, Korean, Japanese, Spanish, French, German, Norwegian, Italian, Russian, Portuguese, as
// in the two tables below, and a row needs its texts in just that order. Keys are separate from
// those of other screens: "skip" is also a key of the word-reading screen, with another Japanese
// text, and changing one leaves the other alone.
const TextRow kLabels[] = {
    {"now_you_try",
     {"Now you try", "換你試試", "换你试试", "이제 해 봐요", "やってみよう", "Ahora tú", "À toi !", "Jetzt du",
      "Nå prøver du", "Ora tocca a te", "Теперь ты", "Agora é sua vez"}},
    {"more_signs",
     {"More signs", "再比幾個", "再比几个", "더 해 보기", "もっとやる", "Más letras", "Encore des lettres",
      "Mehr Zeichen", "Flere tegn", "Altre lettere", "Ещё буквы", "Mais letras"}},
    {"sign_this",
     {"Sign this", "比出這個", "比出这个", "이걸 해 봐요", "これをやってみよう", "Haz esta seña", "Signe ceci",
      "Zeig das", "Vis dette", "Fai questo segno", "Покажи это", "Faça este sinal"}},
    {"hold_in_box",
     {"Hold your hand up in the box.", "把手舉到框框裡。", "把手举到框框里。", "네모 안에 손을 들어 봐요.",
      "手をわくの中に上げてね。", "Pon la mano dentro del cuadro.", "Mets ta main dans le cadre.",
      "Halte deine Hand in das Kästchen.", "Hold hånden opp i ruten.", "Metti la mano nel riquadro.",
      "Подними руку в рамку.", "Coloque a mão dentro do quadro."}},
    {"keep_holding",
     {"That's it! Keep holding.", "對了！保持住。", "对了！保持住。", "맞아요! 그대로 있어요.", "そう！そのままね。",
      "¡Así! No te muevas.", "C'est ça ! Ne bouge plus.", "Genau! Halt still.", "Sånn! Hold den.", "Così! Tienilo.",
      "Так! Держи.", "Isso! Segure assim."}},
    {"well_done",
     {"Well done!", "做得好！", "做得好！", "잘했어요!", "よくできました！", "¡Muy bien!", "Bravo !", "Super gemacht!",
      "Bra jobbet!", "Bravo!", "Молодец!", "Muito bem!"}},
    {"skip",
     {"Skip", "跳過", "跳过", "건너뛰기", "スキップ", "Saltar", "Passer", "Überspringen", "Hopp over", "Salta",
      "Пропустить", "Pular"}},
    {"getting_ready",
     {"Getting ready…", "準備中…", "准备中…", "준비 중…", "じゅんび中…", "Preparando…", "Un instant…", "Einen Moment…",
      "Gjør klar…", "Un momento…", "Минутку…", "Preparando…"}},
    {"cannot_watch",
     {"The camera can't watch your hand now.", "現在相機看不到你的手。", "现在相机看不到你的手。",
      "지금은 카메라가 손을 볼 수 없어요.", "いまはカメラで手を見られません。", "Ahora la cámara no puede ver tu mano.",
      "La caméra ne peut pas voir ta main pour l'instant.", "Die Kamera kann deine Hand gerade nicht sehen.",
      "Kameraet kan ikke se hånden din nå.", "Ora la fotocamera non può vedere la tua mano.",
      "Сейчас камера не может увидеть твою руку.", "A câmera não consegue ver sua mão agora."}},
    {"round_done",
     {"All done, well done!", "全部完成，真棒！", "全部完成，真棒！", "다 했어요, 잘했어요!", "ぜんぶできたね！",
      "¡Terminado, muy bien!", "Fini, bravo !", "Fertig, super!", "Ferdig, bra jobbet!", "Finito, bravo!",
      "Готово, молодец!", "Pronto, muito bem!"}},
    {"play_again",
     {"Again", "再玩一次", "再玩一次", "한 번 더", "もう一回", "Otra vez", "Encore", "Noch mal", "En gang til",
      "Ancora", "Ещё раз", "De novo"}},
};

// Two rows for each finger, the second with "_of" after the key; correctionText looks up both for
// a sentence, whichever it uses, so a finger needs the pair. The forms differ in Korean (엄지를, 엄지),
// German (deinen Daumen, deines Daumens), Italian (il pollice, del pollice), Russian and
// Portuguese, and are the same elsewhere. The article or possessive belongs to the finger where
// the language needs one: Spanish has "tu pulgar" here and plain "Dobla {finger}." in the
// sentence, while English keeps "your" in the sentence and has the bare noun here.
const TextRow kFingers[] = {
    {"finger_thumb",
     {"thumb", "拇指", "拇指", "엄지를", "親指", "tu pulgar", "ton pouce", "deinen Daumen", "tommelen", "il pollice",
      "большой палец", "o polegar"}},
    {"finger_first",
     {"first finger", "食指", "食指", "검지를", "人差し指", "tu dedo índice", "ton index", "deinen Zeigefinger",
      "pekefingeren", "l'indice", "указательный палец", "o dedo indicador"}},
    {"finger_middle",
     {"middle finger", "中指", "中指", "중지를", "中指", "tu dedo corazón", "ton majeur", "deinen Mittelfinger",
      "langfingeren", "il medio", "средний палец", "o dedo médio"}},
    {"finger_ring",
     {"ring finger", "無名指", "无名指", "약지를", "薬指", "tu dedo anular", "ton annulaire", "deinen Ringfinger",
      "ringfingeren", "l'anulare", "безымянный палец", "o anelar"}},
    {"finger_pinky",
     {"little finger", "小指", "小指", "새끼손가락을", "小指", "tu meñique", "ton petit doigt", "deinen kleinen Finger",
      "lillefingeren", "il mignolo", "мизинец", "o mindinho"}},
    {"finger_thumb_of",
     {"thumb", "拇指", "拇指", "엄지", "親指", "tu pulgar", "ton pouce", "deines Daumens", "tommelen", "del pollice",
      "большого пальца", "do polegar"}},
    {"finger_first_of",
     {"first finger", "食指", "食指", "검지", "人差し指", "tu dedo índice", "ton index", "deines Zeigefingers",
      "pekefingeren", "dell'indice", "указательного пальца", "do dedo indicador"}},
    {"finger_middle_of",
     {"middle finger", "中指", "中指", "중지", "中指", "tu dedo corazón", "ton majeur", "deines Mittelfingers",
      "langfingeren", "del medio", "среднего пальца", "do dedo médio"}},
    {"finger_ring_of",
     {"ring finger", "無名指", "无名指", "약지", "薬指", "tu dedo anular", "ton annulaire", "deines Ringfingers",
      "ringfingeren", "dell'anulare", "безымянного пальца", "do anelar"}},
    {"finger_pinky_of",
     {"little finger", "小指", "小指", "새끼손가락", "小指", "tu meñique", "ton petit doigt", "deines kleinen Fingers",
      "lillefingeren", "del mignolo", "мизинца", "do mindinho"}},
};

// Keys are those signcheck::messageKey gives. Four rows take a finger: fix_thumb_under,
// fix_thumb_touch, fix_straighten and fix_bend; the others name theirs outright. The placeholder
// is chosen for each language, not for each row: in fix_thumb_under Korean and Portuguese use
// {finger_of} and the rest {finger}, while in fix_thumb_touch German, Italian and Russian need
// {finger_of} as well. Spell the placeholders exactly, since a misspelt one is not found and stays
// in the sentence the player reads. Where the finger form brings its own article or possessive,
// the sentence must not add another.
const TextRow kCorrections[] = {
    {"fix_point_up",
     {"Turn your hand so your fingers point up.", "轉一轉手，讓手指朝上。", "转一转手，让手指朝上。",
      "손가락이 위를 향하게 손을 돌려요.", "ゆびが上をむくように手を回してね。",
      "Gira la mano para que los dedos apunten hacia arriba.",
      "Tourne ta main pour que tes doigts pointent vers le haut.", "Dreh deine Hand, bis die Finger nach oben zeigen.",
      "Snu hånden så fingrene peker opp.", "Gira la mano così le dita puntano in alto.",
      "Поверни руку, чтобы пальцы смотрели вверх.", "Vire a mão para os dedos apontarem para cima."}},
    {"fix_point_sideways",
     {"Turn your hand so your fingers point to the side.", "轉一轉手，讓手指朝旁邊。", "转一转手，让手指朝旁边。",
      "손가락이 옆을 향하게 손을 돌려요.", "ゆびが横をむくように手を回してね。",
      "Gira la mano para que los dedos apunten hacia un lado.",
      "Tourne ta main pour que tes doigts pointent sur le côté.", "Dreh deine Hand, bis die Finger zur Seite zeigen.",
      "Snu hånden så fingrene peker til siden.", "Gira la mano così le dita puntano di lato.",
      "Поверни руку, чтобы пальцы смотрели в сторону.", "Vire a mão para os dedos apontarem para o lado."}},
    {"fix_point_down",
     {"Turn your hand so your fingers point down.", "轉一轉手，讓手指朝下。", "转一转手，让手指朝下。",
      "손가락이 아래를 향하게 손을 돌려요.", "ゆびが下をむくように手を回してね。",
      "Gira la mano para que los dedos apunten hacia abajo.",
      "Tourne ta main pour que tes doigts pointent vers le bas.", "Dreh deine Hand, bis die Finger nach unten zeigen.",
      "Snu hånden så fingrene peker ned.", "Gira la mano così le dita puntano in basso.",
      "Поверни руку, чтобы пальцы смотрели вниз.", "Vire a mão para os dedos apontarem para baixo."}},
    {"fix_thumb_out",
     {"Hold your thumb out, away from your fingers.", "把拇指張開，離開其他手指。", "把拇指张开，离开其他手指。",
      "엄지를 다른 손가락에서 떨어지게 벌려요.", "親指をほかのゆびからはなしてね。",
      "Saca el pulgar, lejos de los otros dedos.", "Écarte ton pouce de tes autres doigts.",
      "Spreiz deinen Daumen von den Fingern ab.", "Hold tommelen ut, vekk fra fingrene.",
      "Tieni il pollice in fuori, lontano dalle dita.", "Отведи большой палец от других пальцев.",
      "Afaste o polegar dos outros dedos."}},
    {"fix_thumb_beside",
     {"Keep your thumb up beside your first finger.", "把拇指直直貼在食指旁邊。", "把拇指直直贴在食指旁边。",
      "엄지를 세워서 검지 옆에 붙여요.", "親指を立てて人差し指のよこにつけてね。",
      "Pon el pulgar hacia arriba, junto al índice.", "Garde ton pouce levé contre ton index.",
      "Halte deinen Daumen oben neben dem Zeigefinger.", "Hold tommelen opp ved siden av pekefingeren.",
      "Tieni il pollice su, accanto all'indice.", "Прижми большой палец сбоку к указательному.",
      "Deixe o polegar em pé, ao lado do indicador."}},
    {"fix_thumb_across",
     {"Lay your thumb across the front of your fingers.", "把拇指橫放在手指前面。", "把拇指横放在手指前面。",
      "엄지를 손가락 앞으로 가로질러 놓아요.", "親指をゆびの前によこにおいてね。",
      "Cruza el pulgar por delante de los dedos.", "Pose ton pouce en travers, devant tes doigts.",
      "Leg deinen Daumen quer vor die Finger.", "Legg tommelen på tvers foran fingrene.",
      "Metti il pollice di traverso davanti alle dita.", "Положи большой палец поперёк пальцев спереди.",
      "Deite o polegar na frente dos dedos."}},
    {"fix_thumb_under",
     {"Tuck your thumb under your {finger}.", "把拇指塞到{finger}下面。", "把拇指塞到{finger}下面。",
      "엄지를 {finger_of} 아래로 넣어요.", "親指を{finger}の下に入れてね。", "Mete el pulgar debajo de {finger}.",
      "Glisse ton pouce sous {finger}.", "Steck deinen Daumen unter {finger}.", "Stikk tommelen under {finger}.",
      "Infila il pollice sotto {finger}.", "Спрячь большой палец под {finger}.",
      "Coloque o polegar debaixo {finger_of}."}},
    {"fix_thumb_palm",
     {"Fold your thumb onto your palm.", "把拇指彎到手心上。", "把拇指弯到手心上。", "엄지를 손바닥 쪽으로 접어요.",
      "親指を手のひらにおってね。", "Dobla el pulgar sobre la palma.", "Replie ton pouce sur ta paume.",
      "Leg deinen Daumen auf die Handfläche.", "Bøy tommelen inn mot håndflaten.", "Piega il pollice sul palmo.",
      "Прижми большой палец к ладони.", "Dobre o polegar sobre a palma."}},
    {"fix_thumb_touch",
     {"Touch your thumb to the tip of your {finger}.", "用拇指碰{finger}的指尖。", "用拇指碰{finger}的指尖。",
      "엄지 끝을 {finger_of} 끝에 대요.", "親指を{finger}の先にくっつけてね。",
      "Toca la punta de {finger} con el pulgar.", "Touche le bout de {finger} avec ton pouce.",
      "Berühr mit dem Daumen die Spitze {finger_of}.", "Rør tuppen av {finger} med tommelen.",
      "Tocca la punta {finger_of} con il pollice.", "Коснись большим пальцем кончика {finger_of}.",
      "Toque a ponta {finger_of} com o polegar."}},
    {"fix_thumb_between",
     {"Put your thumb up between your first and middle fingers.", "把拇指放在食指和中指中間。",
      "把拇指放在食指和中指中间。", "엄지를 검지와 중지 사이에 세워요.", "親指を人差し指と中指のあいだに立ててね。",
      "Pon el pulgar entre el índice y el dedo corazón.", "Place ton pouce entre ton index et ton majeur.",
      "Steck deinen Daumen zwischen Zeige- und Mittelfinger.", "Sett tommelen opp mellom pekefingeren og langfingeren.",
      "Metti il pollice tra l'indice e il medio.", "Поставь большой палец между указательным и средним.",
      "Coloque o polegar entre o indicador e o dedo médio."}},
    {"fix_straighten",
     {"Straighten your {finger}.", "把{finger}伸直。", "把{finger}伸直。", "{finger} 쭉 펴요.",
      "{finger}をまっすぐのばしてね。", "Estira {finger}.", "Tends {finger}.", "Streck {finger} aus.",
      "Strekk ut {finger}.", "Stendi {finger}.", "Выпрями {finger}.", "Estique {finger}."}},
    {"fix_bend",
     {"Bend your {finger}.", "把{finger}彎下來。", "把{finger}弯下来。", "{finger} 구부려요.", "{finger}をまげてね。",
      "Dobla {finger}.", "Plie {finger}.", "Beug {finger}.", "Bøy {finger}.", "Piega {finger}.", "Согни {finger}.",
      "Dobre {finger}."}},
    {"fix_cross",
     {"Cross your middle finger over your first finger.", "把中指交叉放到食指上面。", "把中指交叉放到食指上面。",
      "중지를 검지 위로 꼬아요.", "中指を人差し指の上にかさねてね。", "Cruza el dedo corazón sobre el índice.",
      "Croise ton majeur par-dessus ton index.", "Kreuz deinen Mittelfinger über den Zeigefinger.",
      "Kryss langfingeren over pekefingeren.", "Incrocia il medio sopra l'indice.",
      "Скрести средний палец поверх указательного.", "Cruze o dedo médio por cima do indicador."}},
    {"fix_uncross",
     {"Uncross your fingers.", "不要讓手指交叉。", "不要让手指交叉。", "꼰 손가락을 풀어요.", "ゆびをかさねないでね。",
      "No cruces los dedos.", "Décroise tes doigts.", "Kreuz deine Finger nicht.", "Ikke kryss fingrene.",
      "Non incrociare le dita.", "Не скрещивай пальцы.", "Descruze os dedos."}},
    {"fix_spread",
     {"Spread your fingers apart.", "把手指分開。", "把手指分开。", "손가락을 벌려요.", "ゆびをひらいてね。",
      "Separa los dedos.", "Écarte tes doigts.", "Spreiz deine Finger.", "Spre fingrene fra hverandre.",
      "Allarga le dita.", "Раздвинь пальцы.", "Afaste os dedos."}},
    {"fix_together",
     {"Hold your fingers close together.", "把手指併攏。", "把手指并拢。", "손가락을 딱 붙여요.",
      "ゆびをぴったりくっつけてね。", "Junta bien los dedos.", "Serre bien tes doigts.",
      "Halte deine Finger eng zusammen.", "Hold fingrene tett sammen.", "Tieni le dita ben unite.",
      "Сомкни пальцы плотно.", "Junte bem os dedos."}},
    {"fix_tips_on_thumb",
     {"Rest your fingertips on your thumb.", "把指尖放在拇指上。", "把指尖放在拇指上。",
      "손가락 끝을 엄지 위에 올려요.", "ゆびの先を親指にのせてね。", "Apoya las puntas de los dedos en el pulgar.",
      "Pose le bout de tes doigts sur ton pouce.", "Leg deine Fingerspitzen auf den Daumen.",
      "Legg fingertuppene på tommelen.", "Appoggia le punte delle dita sul pollice.",
      "Положи кончики пальцев на большой палец.", "Apoie as pontas dos dedos no polegar."}},
    {"fix_tips_in_palm",
     {"Close your fingers into your palm.", "把手指彎進手心。", "把手指弯进手心。", "손가락을 손바닥 안으로 접어요.",
      "ゆびを手のひらににぎってね。", "Cierra los dedos sobre la palma.", "Replie tes doigts dans ta paume.",
      "Schließ deine Finger in die Handfläche.", "Lukk fingrene inn i håndflaten.", "Chiudi le dita nel palmo.",
      "Сожми пальцы в ладонь.", "Feche os dedos na palma."}},
    {"fix_draw_j",
     {"Draw a J in the air with your little finger.", "用小指在空中畫一個J。", "用小指在空中画一个J。",
      "새끼손가락으로 허공에 J를 그려요.", "小指で空中にJをかいてね。", "Dibuja una J en el aire con el meñique.",
      "Dessine un J dans l'air avec ton petit doigt.", "Mal mit dem kleinen Finger ein J in die Luft.",
      "Tegn en J i lufta med lillefingeren.", "Disegna una J nell'aria con il mignolo.",
      "Нарисуй мизинцем в воздухе букву J.", "Desenhe um J no ar com o mindinho."}},
    {"fix_draw_z",
     {"Draw a Z in the air with your first finger.", "用食指在空中畫一個Z。", "用食指在空中画一个Z。",
      "검지로 허공에 Z를 그려요.", "人差し指で空中にZをかいてね。", "Dibuja una Z en el aire con el índice.",
      "Dessine un Z dans l'air avec ton index.", "Mal mit dem Zeigefinger ein Z in die Luft.",
      "Tegn en Z i lufta med pekefingeren.", "Disegna una Z nell'aria con l'indice.",
      "Нарисуй указательным пальцем в воздухе букву Z.", "Desenhe um Z no ar com o indicador."}},
    {"fix_shake",
     {"Twist your hand quickly from side to side.", "把手快速左右轉動。", "把手快速左右转动。",
      "손을 좌우로 빠르게 돌려요.", "手をすばやく左右にひねってね。", "Gira la mano rápido de un lado a otro.",
      "Tourne vite ta main d'un côté à l'autre.", "Dreh deine Hand schnell hin und her.",
      "Vri hånden raskt fra side til side.", "Gira la mano velocemente da una parte all'altra.",
      "Быстро покрути рукой туда-сюда.", "Gire a mão rápido de um lado para o outro."}},
    {"fix_hold_still",
     {"Hold your hand still.", "手不要動。", "手不要动。", "손을 움직이지 말아요.", "手をうごかさないでね。",
      "No muevas la mano.", "Ne bouge pas ta main.", "Halte deine Hand still.", "Hold hånden i ro.",
      "Tieni ferma la mano.", "Держи руку неподвижно.", "Mantenha a mão parada."}},
};

// Shared by the three tables, whose lengths differ; N comes from the array passed in. It takes a
// column and not a language code, so that a caller needing several texts settles the language
// once. The column is used as an index without a test and has to come from languageColumn. The
// pointer returned is to text in the table, which lives as long as the program, so the caller
// neither frees it nor needs to copy it to keep it.
template <size_t N>
const char* lookUp(const TextRow (&rows)[N], const std::string& key, size_t col) {
    // Comparing a std::string with the row's key compares the characters, not addresses. The first
    // match ends the search, so a second row with the same key would never be used.
    for (const TextRow& r : rows)
        if (key == r.key) return r.text[col];
    // Null and not "" for an unknown key, because the callers do different things then:
    // signCheckText gives an empty text, correctionText an English sentence.
    return nullptr;
}

// Changes s in place, each time `from` occurs, and leaves it as it was when there is no match.
// `from` must not be empty: an empty string is found at every position, so the loop would never
// end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the text just put in, so a `to` that contains `from` is not
    // replaced again and again. In "Bend your {finger}." the match is at 10; with "thumb", 5
    // letters, put in, the next search starts at 15, the full stop, finds nothing and ends the
    // loop.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

// Returns a label in the language languageColumn settles on for `lang`, or "" for a key that
// kLabels lacks. Correction keys such as "fix_bend" are not found here; those sentences come from
// correctionText.
std::string signCheckText(const std::string& key, const std::string& lang) {
    // The pointer has to be tested before it becomes a std::string, which can't be built from
    // null.
    const char* t = lookUp(kLabels, key, languageColumn(lang));
    return t ? t : "";
}

// Builds the sentence in two steps: the correction's message key picks a sentence with
// placeholders, then its finger fills them. German shows why there are two placeholders: for the
// first finger, fix_bend gives "Beug deinen Zeigefinger." through {finger}, and fix_thumb_touch
// gives "Berühr mit dem Daumen die Spitze deines Zeigefingers." through {finger_of}.
std::string correctionText(const signcheck::Correction& c, const std::string& lang) {
    // Worked out once and used for the sentence and both finger forms, so that they can't end up
    // in different languages.
    const size_t col = languageColumn(lang);
    // Still the raw table text, placeholders included.
    const char* sentence = lookUp(kCorrections, signcheck::messageKey(c), col);
    // A message key without a row here still gives the player a correction, in English whatever
    // `lang` is. This comes before the finger is looked up, as englishText is handed the whole
    // correction and its result is returned without any replacing here.
    if (!sentence) return signcheck::englishText(c);
    // A copy, because the replacements below change the text and the table is constant and shared
    // by all calls.
    std::string s = sentence;
    // The plain key of the finger, such as "finger_first"; adding "_of" makes the key of its other
    // form. Renaming a row in kFingers therefore means keeping to what fingerKey returns, and
    // keeping the suffix.
    const std::string finger = signcheck::fingerKey(c.finger);
    // {finger_of} first: {finger} is the start of it.
    replaceAll(s, "{finger_of}", lookUp(kFingers, finger + "_of", col));
    // Both replacements run on each sentence without asking which placeholder it has. The one that
    // doesn't occur changes nothing, and a sentence that names no finger, such as fix_spread,
    // passes through both as it was. That lets a translation switch from one placeholder to the
    // other by a change to the table alone.
    replaceAll(s, "{finger}", lookUp(kFingers, finger, col));
    // For fix_thumb_under with the middle finger, Portuguese ends as "Coloque o polegar debaixo do
    // dedo médio.", the "do" having come with the finger.
    return s;
}

}  // namespace quindle
