// The ten alphabets of the manifest text codec, shared by the library and by
// yfbtool (which writes the server's manifests). Alphabet k is used for a text
// whose encoding time t gives t % 10 == k; its number is written as the key digit
// after the leading "C". Each alphabet holds 64 distinct printable ASCII
// characters (no space, no line end); character v encodes the 6-bit value v.
// Changing any of them makes every published and installed manifest unreadable.
#pragma once

namespace yfb {

inline constexpr int kAlphabetCount = 10;

inline constexpr const char kCodecAlphabets[kAlphabetCount][65] = {
    "U-mB!4u[R_lVh2*TJ5v^Q(],d)9Y:3ptZq{gKrDfXIHcF1G8jN+PLnxSaswA0$bO",
    "Lf3-a87ShoKUbPY^g,F+Vz@xpQl0qR!MJ_}u):6(i$ec[j*IA1Z.2nsy~GWkr94O",
    "lvub{A6gPUak*ym@I)eGR}S_Y9on.70LpdD[QBTJrXHWEqxz]w3+,i8-CMV4~Z5K",
    "vMBGO8x,XdYu3Vn-7khDJ4I$bj~[oAQ@zpw]C(ySq+LT_9gZ6f1F!*cERe^PsN2.",
    "[gZA+eX!r^_@p]Cwio5{K3Fk-h4cJE(8IStV~D7L9n0M)ajv*1BbYufdHmyONq}2",
    "NmA8v{Mfw12X_4xhBc+s,ajG0$F!pSPT5dY7Z3:qJK[]oIV~LDe)Q-W}b^lkg*Cn",
    "9Ro)pQ$khVMc87a^62PN{J@d.wH!zA}mZSI0(WgfD4iu,OTB*[qeC5UnE:Xy3+bt",
    "d_Ap2Hg7zhaWsS6[(YKFur)4l^~ZRX0VUNvy*QwB1OI,kom:fnG9{x-D5+c@8}!e",
    "^CrMY+IzkEf9j2]vD-KGhO5TpXLS(uegQts}alw348V[{WiF$~@_0,bJR)7qc!1o",
    "NVmd_MQ!fbK+UlWY[GqZ$R9,cXriFCgTsJ~EAL*n54.@vj^IySOB1]o-h{e)u8zw",
};

}  // namespace yfb
