// @ts-check
// Opening the page: every part plugs in, then the sign-in starts. The tabs of
// champion select come in the order their parts are wired here.
'use strict';

Notice.wire();
Screens.wire();
Announce.wire();
Frame.wire();
AutoAccept.wire();
UpdateBanner.wire();
FeedbackLink.wire();
SignIn.wire();
ChampSelect.wire();
ChampSearch.wire();
Favourites.wire();
TurnWait.wire();
Connection.wire();
Offers.wire();
Spells.wire();
Runes.wire();
Skins.wire();
Alerts.wire();
Countdown.run();
SignIn.open();
