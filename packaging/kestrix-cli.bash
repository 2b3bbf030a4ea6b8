# bash completion for kestrix-cli                                    -*- shell-script -*-

_kestrix_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="ports info ls get cat put rm mv backup restore send receive capture fix show thumbnail shell version help"
    local globals="--port --ports --all --speed --yes --no --quiet --verbose --help --version"

    # The command is the first word that is neither an option nor an option's value.
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --port | --ports | --speed) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --scale)
            [[ $command == show ]] && COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur"))
            return ;;
        --port)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "auto
$("${words[0]}" ports 2>/dev/null | sed 's/  \[.*\]$//')" -- "$cur"))
            return ;;
        --ports)
            return ;; # a glob of port names, such as '/dev/serial/by-id/*'
        --speed)
            COMPREPLY=($(compgen -W "9600 19200 38400 57600 115200" -- "$cur"))
            return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$globals" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options=""
    case $command in
        ports) options="--json --watch" ;;
        info) options="--json" ;;
        show) options="--json --full --png --scale" ;;
        cat) options="--json --full" ;;
        ls) options="-l -R --json" ;;
        get) options="-n --no-clobber -o --text" ;;
        put) options="--to --text --string --name" ;;
        receive) options="-n --no-clobber" ;;
        capture | fix) options="-o" ;;
        shell) options="-f --keep-going" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # help COMMAND: the command's own help.
    if [[ $command == help && $prev == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local files=""
    case $command/$prev in
        get/-o | backup/* | restore/*) files=dirs ;;
        capture/-o | fix/-o | shell/-f | put/* | send/* | fix/* | show/* | receive/*) files=all ;;
        thumbnail/*) files=all ;;
    esac
    [[ $prev == --to || $prev == --name ]] && files=""
    if [[ $files == dirs ]]; then
        if declare -F _filedir >/dev/null; then _filedir -d; else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
        fi
    elif [[ $files == all ]]; then
        if declare -F _filedir >/dev/null; then _filedir; else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
    fi
}
complete -F _kestrix_cli kestrix-cli
