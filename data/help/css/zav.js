// The catalogue pages' commands. The page names the catalogue site in zavSite; the skin browser
// catches these addresses before they leave the computer and carries them out itself.
function zavGo(path) {
    // The buttons sit on a skin's tile, whose own click shows the skin: a button's click ends here.
    if (window.event)
        window.event.stopPropagation();
    var site = (typeof zavSite === 'string') ? zavSite : '';
    if (site.length > 0 && site.charAt(site.length - 1) !== '/')
        site += '/';
    window.location.href = site + path;
}

function deleteSkin(skinId) {
    zavGo('selectcommand.php?cmd=deleteskin&skinid=' + encodeURIComponent(skinId));
}

function selectSkin(skinId) {
    zavGo('selectskin.php?skinid=' + encodeURIComponent(skinId));
}

function deleteSound(fileName) {
    zavGo('selectcommand.php?cmd=deletesound&file=' + encodeURIComponent(fileName));
}

function selectSoundExternal(fileName) {
    zavGo('selectitem.php?sound1=' + encodeURIComponent(fileName));
}

// Plays a sound of the local library through the program's own player: the browser catches this
// address of ours before it is opened and plays the library file of that name.
function playSound(fileName) {
    if (window.event) {
        // The sound's name is a link to "#": the page stays where it is.
        window.event.preventDefault();
        window.event.stopPropagation();
    }
    window.location.href = 'http://tellora.invalid/playsound?file=' + encodeURIComponent(fileName);
}

// Written as the catalogue site's pages expect it; the program plays sounds itself.
var mediaPlayer = { play: function () { }, stop: function () { } };
