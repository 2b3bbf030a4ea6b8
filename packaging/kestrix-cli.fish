# fish completion for kestrix-cli

set -l commands ports info ls get cat put rm mv backup restore send receive capture fix show thumbnail shell version help

function __kestrix_cli_ports
    echo auto
    kestrix-cli ports 2>/dev/null | string replace -r '  \[.*\]$' ''
end

complete -c kestrix-cli -f
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l port -x -a '(__kestrix_cli_ports)' -d 'Serial port'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l ports -x -d 'Every listed port matching a glob'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l all -d 'Every listed port'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l speed -x -a '9600 19200 38400 57600 115200' -d 'Line speed'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l yes -d 'Answer yes to the prompts'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l no -d 'Answer no to the prompts'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -s q -l quiet -d 'Print only results and errors'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -s v -l verbose -d 'Print every status text'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'The usage text'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -l version -d "The program's version"

complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a ports -d 'List the serial ports'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'Version, family, ROM, free memory'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a ls -d 'List a calculator directory'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a get -d 'Copy variables to PC files'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a cat -d 'What a calculator variable holds'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a put -d 'Copy PC files to the calculator'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a rm -d 'Delete variables or directories'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a mv -d 'Rename a variable or directory'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a backup -d 'Copy the whole calculator into a folder'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a restore -d 'Put a backup folder back'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a send -d 'Manual mode: send a file to XRECV'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a receive -d 'Manual mode: receive from XSEND'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a capture -d 'Manual mode: receive a screen'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a fix -d 'Trim an object file to its true size'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a show -d 'What an object file holds'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a thumbnail -d 'A PNG thumbnail of an object file'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a version -d "The program's version"
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a help -d "The usage text, or a command's own"
complete -c kestrix-cli -n "__fish_seen_subcommand_from help" -a "$commands"

complete -c kestrix-cli -n "__fish_seen_subcommand_from ports info show cat" -l json -d 'JSON output'
complete -c kestrix-cli -n "__fish_seen_subcommand_from show cat" -l full -d 'The whole value'
complete -c kestrix-cli -n "__fish_seen_subcommand_from show" -l png -r -F -d 'Write a graphic as PNG'
complete -c kestrix-cli -n "__fish_seen_subcommand_from show" -l scale -x -a '1 2 4 8 16' -d 'Pixels per calculator pixel'
complete -c kestrix-cli -n "__fish_seen_subcommand_from ports" -l watch -d 'Follow ports that come and go'
complete -c kestrix-cli -n "__fish_seen_subcommand_from ls" -s l -d 'Long listing'
complete -c kestrix-cli -n "__fish_seen_subcommand_from ls" -s R -d 'Recursive'
complete -c kestrix-cli -n "__fish_seen_subcommand_from ls" -l json -d 'JSON output'
complete -c kestrix-cli -n "__fish_seen_subcommand_from get receive" -s n -l no-clobber -d 'Keep existing files'
complete -c kestrix-cli -n "__fish_seen_subcommand_from get" -s o -x -a '(__fish_complete_directories)' -d 'Destination'
complete -c kestrix-cli -n "__fish_seen_subcommand_from put" -l to -x -d 'Calculator directory'
complete -c kestrix-cli -n "__fish_seen_subcommand_from get" -l text -d 'Each variable as text, to NAME.txt'
complete -c kestrix-cli -n "__fish_seen_subcommand_from put" -l text -d 'Compile each text file on the calculator'
complete -c kestrix-cli -n "__fish_seen_subcommand_from put" -l string -d 'Store each text file as a string'
complete -c kestrix-cli -n "__fish_seen_subcommand_from put" -l name -x -d 'The variable of the one file'
complete -c kestrix-cli -n "__fish_seen_subcommand_from capture fix" -s o -r -F -d 'Output file'
complete -c kestrix-cli -n "__fish_seen_subcommand_from put send fix show receive thumbnail" -F
complete -c kestrix-cli -n "__fish_seen_subcommand_from backup restore" -x -a '(__fish_complete_directories)'
complete -c kestrix-cli -n "not __fish_seen_subcommand_from $commands" -a shell -d 'Commands one a line on one connection'
complete -c kestrix-cli -n "__fish_seen_subcommand_from shell" -s f -r -F -d 'Script of commands'
complete -c kestrix-cli -n "__fish_seen_subcommand_from shell" -l keep-going -d 'Go on after a failure'
